#pragma once

// The secrets that the network faces ask of their clients, each in a file of its own that only the
// user may read (PrivateFile.h): the remote page's access code and the PJLink password. A file
// that is missing is written with a generated secret; the operator may also write one by hand.
// A secret is never written anywhere else, into a log or onto a command line: the texts here name
// the file, never what it holds.

#include <QString>

// What a secret is, for the words of a refusal and the bound of its length.
struct TSecretKind {
    const char* words;            // "access code"
    qsizetype mostCharacters = 0; // PJLink allows 32
};
inline constexpr TSecretKind AccessCode{"access code", 64};
inline constexpr TSecretKind PjlinkPassword{"PJLink password", 32};

// The characters of a generated secret: easy to read and to type on a phone (no 0 and o, no 1, i
// and l), and a generated secret's length.
inline constexpr char SecretAlphabet[] = "23456789abcdefghjkmnpqrstuvwxyz";
inline constexpr int GeneratedSecretLength = 8;

// A new secret from the system's random source.
QString GeneratedSecret();

class TSecretFile
{
public:
    TSecretFile(TSecretKind kind, const QString& fileName);

    // The secret that the file holds (printable ASCII without blanks; the blanks and line ends
    // around it are not part of it), or, when there is no file, a new one written into it.
    // Empty, with why in words, when the file cannot be read or written, is open to other users,
    // or holds no secret of its kind.
    QString Read(QString* why) const;
    // A new secret written in place of the one the file holds; empty, with why, when it cannot
    // be written.
    QString Renew(QString* why) const;

    const QString& FileName() const { return Name; }

    // The default files: in the user's configuration folder of Quorvane, which the window and
    // quorvanectl share (~/.config/Sandvale/Quorvane, or AppData\Local\Sandvale\Quorvane).
    static QString AccessCodeFile();
    static QString PjlinkPasswordFile();

private:
    // The words of a refusal: "the access code file /home/op/.config/... " and the reason.
    QString Refusal(const QString& reason) const;
    // Writes a generated secret; keepExisting as WritePrivateFile takes it.
    QString Write(bool keepExisting, QString* why) const;
    // The secret the file holds; a missing file is written with one when writeWhenMissing, else
    // refused (a file that another program wrote and that went again at once).
    QString Take(bool writeWhenMissing, QString* why) const;

    TSecretKind Kind;
    QString Name;
};
