/*
 * Drives a serial port with blocking Win32 calls. Open() looks up the device, configures its
 * handle and starts a timer, whose ticks let Poll() pass arrived bytes on as ReceiveData. A
 * non-null Handle is the sole mark of an open port; Close() clears it, also when a read fails.
 */
#include "SerialCommPortDriver.h"

#include "SettingsStore.h"

#include <QTimer>

#include <windows.h>

namespace
{

constexpr DWORD BufferSize = 2048;
// At 9600 baud a byte takes 10 bits on the line, so one tick brings about 48 bytes, well within
// BufferSize.
constexpr int PollIntervalMs = 50;
// A write gives up when no byte has gone out for this long.
constexpr DWORD WriteTimeoutMs = 4000;

// The device's name and the text of the last Win32 error.
QString LastErrorText(const QString& device)
{
    return device + QStringLiteral(": ") + qt_error_string(int(GetLastError()));
}

// The name CreateFile opens: "COM10" and above exist only in the device namespace "\\.\".
QString DevicePath(const QString& device)
{
    // "COM12" becomes "\\.\COM12"; a name that already starts with two backslashes passes
    // unchanged.
    if (device.startsWith(QStringLiteral("\\\\")))
        return device;
    return QStringLiteral("\\\\.\\") + device;
}

bool ApplyLineSettings(HANDLE port)
{
    if (!SetupComm(port, BufferSize, BufferSize))
        return false;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Starting from the present state keeps valid values in the fields not set below.
    if (!GetCommState(port, &dcb))
        return false;
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(port, &dcb))
        return false;
    // Reads return at once with what has arrived; writes wait until every byte is taken.
    COMMTIMEOUTS timeouts{};
    // Reads return at once only because both read totals stay zero from the braces above;
    // otherwise Poll() could block its thread.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs;
    return SetCommTimeouts(port, &timeouts) != 0;
}

} // namespace

QString DefaultPortDeviceName(int n)
{
    return QStringLiteral("COM%1").arg(n);
}

SerialCommPortDriver::SerialCommPortDriver(QObject* parent)
    : CommPortDriver(parent), PollTimer(new QTimer(this))
{
    PollTimer->setInterval(PollIntervalMs);
    connect(PollTimer, &QTimer::timeout, this, &SerialCommPortDriver::Poll);
}

SerialCommPortDriver::~SerialCommPortDriver()
{
    Close();
}

void SerialCommPortDriver::SetPortNumber(int n)
{
    // Fixed while open, so that OpenPortNumber() keeps reporting the port actually opened.
    if (!IsOpen())
        PortNumber = n;
}

bool SerialCommPortDriver::Open()
{
    if (IsOpen())
        return true;
    DeviceName = PortDeviceName(PortNumber, *OpenSettingsStore());
    HANDLE port = CreateFileW(reinterpret_cast<const wchar_t*>(DevicePath(DeviceName).utf16()),
                              GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // INVALID_HANDLE_VALUE is not null, so it must not reach Handle, or IsOpen() would report
    // true.
    if (port == INVALID_HANDLE_VALUE) {
        Failure = LastErrorText(DeviceName);
        return false;
    }
    if (!ApplyLineSettings(port)) {
        // Taken before CloseHandle(), which can replace the last error.
        Failure = LastErrorText(DeviceName);
        CloseHandle(port);
        return false;
    }
    Failure.clear();
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    Handle = port;
    PollTimer->start();
    return true;
}

bool SerialCommPortDriver::IsOpen() const
{
    return Handle != nullptr;
}

void SerialCommPortDriver::Write(const QByteArray& bytes)
{
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (IsOpen() && left > 0) {
        DWORD written = 0;
        if (!WriteFile(Handle, next, DWORD(left), &written, nullptr) || written == 0)
            return; // not reported: the missing acknowledgement ends in a time-out
        // A time-out can leave a write partial: if 6 of 10 bytes went out, the next pass sends the
        // remaining 4 with a fresh time limit.
        next += written;
        left -= qsizetype(written);
    }
}

int SerialCommPortDriver::OpenPortNumber() const
{
    return IsOpen() ? PortNumber : 0;
}

QString SerialCommPortDriver::OpenDeviceName() const
{
    return IsOpen() ? DeviceName : QString();
}

void SerialCommPortDriver::Close()
{
    PollTimer->stop();
    if (Handle)
        CloseHandle(Handle);
    Handle = nullptr;
}

void SerialCommPortDriver::Poll()
{
    char buffer[BufferSize];
    DWORD read = 0;
    if (!ReadFile(Handle, buffer, BufferSize, &read, nullptr)) {
        // The device went away (an adapter pulled out).
        const QString reason = LastErrorText(DeviceName);
        // Closed before the signal, so a slot that reacts to the loss finds the port closed and
        // can call Open() again.
        Close();
        emit DeviceLost(reason);
        return;
    }
    if (read > 0)
        emit ReceiveData(QByteArray(buffer, qsizetype(read)));
}
