// The console's abstract base puts this in its table of virtual functions.
// The C++ runtime's own version reports through the system and so would be
// the module's only import; nothing ever calls it, so a trap does.
extern "C" void __cxa_pure_virtual()
{
    __builtin_trap();
}
