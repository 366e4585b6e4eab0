#pragma once

#include "testing/module_builder.h"

namespace qelmin::demo {

// The demo's instruments, synthesised here so that the module is rebuilt
// byte for byte from the repository. Drums are tuned to play at period 214;
// the melodic ones are whole cycles (bass 64 bytes, lead and pad 32) whose
// first pass is brighter than the loop, like a plucked string.
testing::SampleDescription kickDrum();
testing::SampleDescription snareDrum();
testing::SampleDescription hiHat();
testing::SampleDescription bass();
testing::SampleDescription lead();
testing::SampleDescription pad();

} // namespace qelmin::demo
