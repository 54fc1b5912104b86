// A stand-in for a running game on Windows: it waits until it is ended.
#include <windows.h>

int main()
{
    Sleep(INFINITE);
    return 0;
}
