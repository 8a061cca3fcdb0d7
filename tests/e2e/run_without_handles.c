/* Starts a Windows program the way a console starts a windowed one on Windows: with no standard
 * input, output or error of its own (Wine would otherwise hand it the console's), then waits for
 * it and ends with its exit status.
 * Usage: run_without_handles <program> [arguments...]   (the rest of the command line, as given) */
#include <windows.h>

#include <stdio.h>

int main(void)
{
    /* The command line past this program's own name, which may be quoted. */
    const wchar_t* rest = GetCommandLineW();
    int quoted = 0;
    while (*rest != L'\0' && (quoted || *rest != L' ')) {
        if (*rest == L'"') quoted = !quoted;
        ++rest;
    }
    while (*rest == L' ') ++rest;
    wchar_t* line = _wcsdup(rest);

    STARTUPINFOW startup = {.cb = sizeof startup, .dwFlags = STARTF_USESTDHANDLES};
    PROCESS_INFORMATION process;
    if (line == NULL || !CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "run_without_handles: cannot start %ls\n", rest);
        return 127;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    return (int)status;
}
