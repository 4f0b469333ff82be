// Stand-in for the updater's window while the updater library is not part of the build.
#include "updater/update_form.h"

void ShowUpdateForm(HWND) {}

void RemoveUpdateLeftovers() {
    DeleteFileW(L"update.txt");
    DeleteFileW(L"QuorvelOLD.exe");
}
