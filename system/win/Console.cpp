#include "Console.h"

#include "CodePageText.h"

#include <QString>

#include <windows.h>

namespace
{

// The console of the program that started this one, attached once; null when it has none.
HANDLE ParentConsole()
{
    static const HANDLE console = []() -> HANDLE {
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return nullptr;
        const HANDLE output =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        return output == INVALID_HANDLE_VALUE ? nullptr : output;
    }();
    return console;
}

} // namespace

QByteArray CodePageText(const QString& text, unsigned codePage)
{
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const auto* wide = reinterpret_cast<const wchar_t*>(lines.utf16());
    // Code pages such as UTF-8 take no default character.
    const bool defaultCharacter = codePage != CP_UTF8 && codePage != CP_UTF7;
    const int size = WideCharToMultiByte(codePage, 0, wide, int(lines.size()), nullptr, 0,
                                         defaultCharacter ? "?" : nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(codePage, 0, wide, int(lines.size()), bytes.data(), size,
                        defaultCharacter ? "?" : nullptr, nullptr);
    return bytes;
}

bool PrintForCommandLine(std::FILE* stream, const QString& text, TCommandLineText kind)
{
    HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    // No handle, or one of a console that this process is not attached to.
    if (GetFileType(handle) == FILE_TYPE_UNKNOWN)
        handle = ParentConsole();
    if (handle == nullptr)
        return false;
    DWORD written = 0;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode))
        return WriteConsoleW(handle, text.utf16(), DWORD(text.size()), &written, nullptr) &&
               written == DWORD(text.size());
    const UINT consoleCodePage = GetConsoleOutputCP();
    const UINT codePage = kind == TCommandLineText::Json ? CP_UTF8
                          : consoleCodePage              ? consoleCodePage
                                                         : GetACP();
    const QByteArray bytes = CodePageText(text, codePage);
    return WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr) &&
           written == DWORD(bytes.size());
}

bool IsTerminal(std::FILE* stream)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE),
                          &mode) != 0;
}
