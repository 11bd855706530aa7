#pragma once

// A count of bytes that were no answer, with the first few of them, for the lines that tell of
// them without listing every one: "23 stray bytes: 41 42 43 44 45 46 47 48 ...".

#include <QByteArray>
#include <QString>

struct TStrayTally {
    // The bytes kept to be shown.
    static constexpr int ShownBytes = 8;

    int count = 0;
    QByteArray first; // the first ShownBytes of them

    // Counts n bytes, of which bytes holds the first ones (all of them, or none).
    void Add(const QByteArray& bytes, int n);
    void Add(const QByteArray& bytes) { Add(bytes, int(bytes.size())); }
    bool IsEmpty() const { return count == 0; }

    // "1 stray byte: 41", "23 stray bytes: 41 42 43 44 45 46 47 48 ...".
    QString Text() const;
};
