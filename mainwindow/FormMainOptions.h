#pragma once

// How a TFormMain is put together. The program uses the defaults: the real serial port, the
// standard message boxes and file dialogs, and the timer intervals of the protocol. A test may
// put a double behind the port, answer the boxes and dialogs itself, and shorten the intervals.

#include <functional>
#include <memory>
#include <QList>
#include <QString>
#include <QStringList>

class CommPortDriver;
class IRemoteFaces;
class TSerialPortsDialog;
struct SerialDevice;

enum class TMessageKind { Error, Information };

struct TFormMainOptions {
    TFormMainOptions();
    ~TFormMainOptions();
    TFormMainOptions(TFormMainOptions&&) noexcept;
    TFormMainOptions& operator=(TFormMainOptions&&) noexcept;

    // The serial component; null means the real serial port. The window takes it over, so the
    // options can be moved but not copied.
    std::unique_ptr<CommPortDriver> port;

    int sendIntervalMs = 50;
    int blocksIntervalMs = 1000;
    int startupIntervalMs = 1000;
    // How long the real serial port gathers received bytes into one chunk for the data event;
    // 0 is the port's own choice.
    int receiveGatherMs = 0;

    // The command line after the program name, looked at once by the startup tick.
    QStringList arguments;

    // A question with Yes and Cancel; true only for Yes. Default: the standard message box.
    std::function<bool(const QString& text)> confirm;
    // An error or information box with an OK button. Default: the standard message box.
    std::function<void(TMessageKind kind, const QString& text)> message;
    // The block file dialogs, opening in folder (the block program's); an empty result means
    // cancelled. Default: the standard dialogs.
    std::function<QString(const QString& folder)> chooseOpenFile;
    std::function<QString(const QString& folder)> chooseSaveFile;
    // Shows the About box modally (menu "Help", "About"); the program entry owns the box.
    std::function<void()> showAbout;
    // The serial devices present (menu "Tools", "Serial ports..."). Default: the system's.
    std::function<QList<SerialDevice>()> listSerialDevices;
    // Runs the "Serial ports" dialog. Default: modally, until the operator closes it.
    std::function<void(TSerialPortsDialog& dialog)> showSerialPorts;
    // The folder of the daily log files; empty keeps no log on disk. The program uses the
    // platform's place for application logs.
    QString logDirectory;
    // The block programs' journal (RunJournal.h); empty keeps none. The program uses the one of
    // its settings store in the folder of the daily log files.
    QString runJournal;
    // Opens a folder in the platform's file manager. Default: the desktop's handler for folders.
    std::function<void(const QString& folder)> openFolder;
    // Loads the network faces' library when the operator first switches a face on; null, with
    // why, when it cannot. Default: the library of the installation (RemoteFacesLoader.h).
    std::function<IRemoteFaces*(QString* why)> loadRemoteFaces;
    // A line for standard error, where an unattended run tells what went wrong when no one is there
    // to read a box. Default: the process's standard error.
    std::function<void(const QString& line)> printError;
};
