#include "SerialCommPortDriver.h"

#include "PortDevice.h"

#include <QPointer>
#include <QThread>
#include <QWinEventNotifier>

#include <windows.h>

namespace
{

// The driver's buffers, and the largest piece handed to the data event.
constexpr DWORD BufferSize = 2048;
// A read returns once the line has been quiet for this long after a byte: two characters' time
// at 9600 baud, so that an answer sent in one piece is mostly read in one piece.
constexpr DWORD ReadGapMs = 2;

QString SystemText(DWORD error)
{
    return qt_error_string(int(error));
}

// The name CreateFile opens: "COM10" and above exist only in the device namespace "\\.\".
QString DevicePath(const QString& device)
{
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
    // Reads: see the header. Writes: no time-out; without handshake the line always takes them.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = ReadGapMs;
    return SetCommTimeouts(port, &timeouts) != 0;
}

} // namespace

QString DefaultPortDeviceName(int n)
{
    return QStringLiteral("COM%1").arg(n);
}

// One overlapped read or write: its OVERLAPPED, the event that tells its end and the notifier
// that watches that event on the window's thread.
struct SerialCommPortDriver::Transfer {
    OVERLAPPED Overlapped{};
    QWinEventNotifier Notifier;
    // The bytes being written, or the room for those being read.
    QByteArray Buffer;
    bool Busy = false;
    // A call that failed at once: its end goes through the event as any other end.
    DWORD FailedAtOnce = 0;

    Transfer()
    {
        Overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        Notifier.setHandle(Overlapped.hEvent);
        Notifier.setEnabled(true);
    }
    ~Transfer()
    {
        Notifier.setEnabled(false);
        CloseHandle(Overlapped.hEvent);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // After ReadFile or WriteFile has returned ok.
    void Started(BOOL ok)
    {
        Busy = true;
        FailedAtOnce = 0;
        if (!ok && GetLastError() != ERROR_IO_PENDING) {
            FailedAtOnce = GetLastError();
            SetEvent(Overlapped.hEvent);
        }
    }
    // Once the event is set: false while the transfer is still under way (a notice from before
    // the port was last closed); else the bytes moved, or error set when it failed.
    bool Ended(HANDLE port, DWORD& bytes, DWORD& error)
    {
        bytes = 0;
        error = FailedAtOnce;
        if (!Busy)
            return false;
        if (!FailedAtOnce && !GetOverlappedResult(port, &Overlapped, &bytes, FALSE)) {
            error = GetLastError();
            if (error == ERROR_IO_INCOMPLETE)
                return false;
        }
        Busy = false;
        FailedAtOnce = 0;
        ResetEvent(Overlapped.hEvent);
        return true;
    }
    // Cancelled by closing: waits for the cancelled transfer to end.
    void Cancel(HANDLE port)
    {
        if (Busy && !FailedAtOnce) {
            DWORD bytes = 0;
            GetOverlappedResult(port, &Overlapped, &bytes, TRUE);
        }
        Busy = false;
        FailedAtOnce = 0;
        ResetEvent(Overlapped.hEvent);
        Buffer.clear();
    }
};

// An opening on its thread: the device asked for, and the open handle or the error.
struct SerialCommPortDriver::Opening {
    QString Device;
    HANDLE Handle = INVALID_HANDLE_VALUE;
    DWORD Error = 0;

    void Run()
    {
        HANDLE port = CreateFileW(reinterpret_cast<const wchar_t*>(DevicePath(Device).utf16()),
                                  GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr);
        if (port == INVALID_HANDLE_VALUE) {
            Error = GetLastError();
            return;
        }
        if (!ApplyLineSettings(port)) {
            Error = GetLastError();
            CloseHandle(port);
            return;
        }
        // Bytes that came before the port was opened are not part of any answer.
        PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
        Handle = port;
    }
};

SerialCommPortDriver::SerialCommPortDriver(const QString& device, QObject* parent)
    : CommPortDriver(parent), Reading(std::make_unique<Transfer>()),
      Writing(std::make_unique<Transfer>()), DeviceName(device)
{
    Reading->Buffer.resize(BufferSize);
    connect(&Reading->Notifier, &QWinEventNotifier::activated, this,
            &SerialCommPortDriver::ReadEnded);
    connect(&Writing->Notifier, &QWinEventNotifier::activated, this,
            &SerialCommPortDriver::WriteEnded);
}

SerialCommPortDriver::~SerialCommPortDriver()
{
    Close();
}

void SerialCommPortDriver::SetPortNumber(int n)
{
    if (!IsOpen() && !IsOpening())
        PortNumber = n;
}

void SerialCommPortDriver::Open()
{
    if (IsOpen() || IsOpening())
        return;
    auto opening = std::make_shared<Opening>();
    opening->Device = DeviceName;
    Pending = opening;
    QThread* thread = QThread::create([opening] { opening->Run(); });
    connect(thread, &QThread::finished, thread,
            [self = QPointer<SerialCommPortDriver>(this), opening, thread] {
                thread->deleteLater();
                if (self && self->Pending == opening)
                    self->OpeningEnded();
                else if (opening->Handle != INVALID_HANDLE_VALUE)
                    CloseHandle(opening->Handle); // closed while it opened
            });
    thread->start();
}

void SerialCommPortDriver::OpeningEnded()
{
    const std::shared_ptr<Opening> opening = std::move(Pending);
    if (opening->Handle == INVALID_HANDLE_VALUE) {
        emit OpenFailed(OpenFailureText(DeviceName, opening->Error));
        return;
    }
    Handle = opening->Handle;
    StartRead();
    emit Opened();
}

bool SerialCommPortDriver::IsOpen() const
{
    return Handle != nullptr;
}

bool SerialCommPortDriver::IsOpening() const
{
    return Pending != nullptr;
}

void SerialCommPortDriver::Write(const QByteArray& bytes)
{
    if (!IsOpen())
        return;
    Waiting += bytes;
    if (!Writing->Busy)
        StartWrite();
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
    Pending.reset();
    if (!Handle)
        return;
    CancelIoEx(Handle, nullptr);
    Reading->Cancel(Handle);
    Reading->Buffer.resize(BufferSize);
    Writing->Cancel(Handle);
    Waiting.clear();
    CloseHandle(Handle);
    Handle = nullptr;
}

void SerialCommPortDriver::StartRead()
{
    Reading->Started(
        ReadFile(Handle, Reading->Buffer.data(), BufferSize, nullptr, &Reading->Overlapped));
}

void SerialCommPortDriver::ReadEnded()
{
    DWORD bytes = 0;
    DWORD error = 0;
    if (!Reading->Ended(Handle, bytes, error))
        return;
    if (error) {
        Lose(error);
        return;
    }
    // A read ends only with bytes; one that ends with none asks the device whether it is still
    // there rather than reading again at once.
    if (bytes == 0) {
        DWORD lineErrors = 0;
        if (!ClearCommError(Handle, &lineErrors, nullptr)) {
            Lose(GetLastError());
            return;
        }
    }
    if (bytes > 0)
        emit ReceiveData(Reading->Buffer.left(qsizetype(bytes)));
    // The data event may have closed the port, or closed and opened it again.
    if (IsOpen() && !Reading->Busy)
        StartRead();
}

void SerialCommPortDriver::StartWrite()
{
    Writing->Buffer = std::exchange(Waiting, QByteArray());
    Writing->Started(WriteFile(Handle, Writing->Buffer.constData(), DWORD(Writing->Buffer.size()),
                               nullptr, &Writing->Overlapped));
}

void SerialCommPortDriver::WriteEnded()
{
    DWORD bytes = 0;
    DWORD error = 0;
    if (!Writing->Ended(Handle, bytes, error))
        return;
    Writing->Buffer.clear();
    if (error) {
        Lose(error);
        return;
    }
    if (!Waiting.isEmpty())
        StartWrite();
}

void SerialCommPortDriver::Lose(unsigned long error)
{
    const QString reason = DeviceName + QStringLiteral(": the device went away (") +
                           SystemText(error).trimmed() + QLatin1Char(')');
    Close();
    emit DeviceLost(reason);
}

QString SerialCommPortDriver::OpenFailureText(const QString& device, unsigned long error)
{
    QString words;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
        words = QStringLiteral("there is no such port on this computer; is the adapter plugged in? "
                               "\"Serial ports...\" in the Tools menu lists the ports present");
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        words = QStringLiteral("the port is in use by another program; close it there and try "
                               "again");
        break;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_PARAMETER:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
        words = QStringLiteral("the device does not work as a serial port (it refused the line "
                               "settings); is it the right device, and is its adapter plugged in?");
        break;
    case ERROR_INVALID_NAME:
        words = QStringLiteral("that is not the name of a serial port");
        break;
    default:
        return device + QStringLiteral(": ") + SystemText(error).trimmed();
    }
    return device + QStringLiteral(": ") + words + QStringLiteral(" (Windows: ") +
           SystemText(error).trimmed() + QLatin1Char(')');
}
