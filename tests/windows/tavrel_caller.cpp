// Calls the fetcher the way Tavrel does: CreateProcess of the fetcher with
// the address, the output file and the method, WaitForSingleObject until it
// has ended, then the output file is read. Plain Win32, like Tavrel.
//
//   tavrel_caller FETCHER URL OUTPUT METHOD
//
// The output file's bytes go to standard output unchanged. Exit codes:
// 0 the file was read, 3 the fetcher could not be started, 4 the wait
// failed or ran out (60 s), 5 there was no file to read.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <string>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 5) {
        std::fwprintf(stderr, L"usage: tavrel_caller FETCHER URL OUTPUT METHOD\n");
        return 2;
    }
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" " + argv[2] + L" " + argv[3] + L" " + argv[4];
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fwprintf(stderr, L"CreateProcess failed: %lu\n", GetLastError());
        return 3;
    }
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (waited != WAIT_OBJECT_0) {
        std::fwprintf(stderr, L"WaitForSingleObject gave %lu\n", waited);
        return 4;
    }
    HANDLE file = CreateFileW(argv[3], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 5;
    _setmode(_fileno(stdout), _O_BINARY);
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        std::fwrite(buffer, 1, got, stdout);
    CloseHandle(file);
    std::fflush(stdout);
    return 0;
}
