// The end-to-end driver's entry point: the GoogleTest cases, or with --demo a demonstration that
// calibrates Quorvel against the practice pond and fishes, reporting each catch (see demo_win.h).
//
//   app_e2e_tests.exe [gtest options]
//   app_e2e_tests.exe --demo [--fish N] [--minutes M] [--work DIR] [--snapshot PATH] [--soak-every K]
//                            [--casts N] [--bite MIN_MS,MAX_MS] [--first-row]
//   app_e2e_tests.exe --pictures DIR      (the guide's pictures, see pictures_win.h)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/demo_win.h"
#include "app/pictures_win.h"

int wmain(int argc, wchar_t** argv) {
    // Quorvel is aware of the display's scaling; so is its driver, which sees its windows in the
    // same pixels.
    SetProcessDPIAware();
    if (argc > 1 && std::wcscmp(argv[1], L"--demo") == 0) {
        e2e::DemoOptions demo;
        for (int i = 2; i < argc; ++i) {
            const wchar_t* name = argv[i];
            if (std::wcscmp(name, L"--first-row") == 0) {
                demo.firstRow = true;
                continue;
            }
            if (i + 1 >= argc)
                break;
            const wchar_t* value = argv[++i];
            if (std::wcscmp(name, L"--fish") == 0)
                demo.fish = _wtoi(value);
            if (std::wcscmp(name, L"--minutes") == 0)
                demo.minutes = _wtof(value);
            if (std::wcscmp(name, L"--work") == 0)
                demo.work = value;
            if (std::wcscmp(name, L"--snapshot") == 0)
                demo.snapshot = value;
            if (std::wcscmp(name, L"--soak-every") == 0)
                demo.soakEvery = _wtof(value);
            if (std::wcscmp(name, L"--casts") == 0)
                demo.casts = _wtoi(value);
            if (std::wcscmp(name, L"--bite") == 0 && std::swscanf(value, L"%d,%d", &demo.biteMin, &demo.biteMax) != 2) {
                std::fprintf(stderr, "--bite takes MIN_MS,MAX_MS\n");
                return 2;
            }
        }
        return e2e::RunDemo(demo);
    }
    if (argc > 2 && std::wcscmp(argv[1], L"--pictures") == 0)
        return e2e::RunPictures(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
