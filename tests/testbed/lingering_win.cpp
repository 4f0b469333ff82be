// A Windows program that reports as a GoogleTest program does and then does not end by itself, in
// one of the two ways a test program can, for the test of the runner (runner_test.sh):
//
//   lingering.exe thread   waits for a thread of its own that never ends
//   lingering.exe child    leaves a process behind that holds its standard output, and ends
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

DWORD WINAPI WaitForever(void*) {
    Sleep(INFINITE);
    return 0;
}

void PrintResults() {
    std::printf("[==========] 1 test from 1 test suite ran. (1 ms total)\n[  PASSED  ] 1 test.\n");
    std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"sleep") {
        Sleep(INFINITE);
        return 0;
    }
    PrintResults();
    if (mode == L"thread") {
        HANDLE thread = CreateThread(nullptr, 0, WaitForever, nullptr, 0, nullptr);
        if (!thread)
            return 1;
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        return 0;
    }
    if (mode == L"child") {
        std::wstring command = L"\"" + std::wstring(argv[0]) + L"\" sleep";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
            return 1;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return 0;
    }
    return 2;
}
