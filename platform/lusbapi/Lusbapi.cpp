// Vendor-interface layer: version query (the module interface comes with the simulated module).
#include <cstdint>

extern "C" __attribute__((visibility("default"))) uint32_t GetDllVersion()
{
    return 0x00030002u;
}
