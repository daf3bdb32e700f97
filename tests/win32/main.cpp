#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include <objbase.h>

// The shell's "open" may hand a file to a shell extension, which needs COM on the calling thread,
// as the program's GUI thread has it.
int main(int argc, char** argv)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    doctest::Context context(argc, argv);
    const int result = context.run();
    CoUninitialize();
    return result;
}
