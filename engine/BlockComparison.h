#pragma once

// The outcome of comparing the block a projector holds for a source with the block file kept for
// them, and the words in which the compare run reports it.

#include <QByteArray>
#include <QList>
#include <QString>

struct TBlockComparison {
    enum class Outcome {
        Equal,
        Differs,
        NoFile,     // there is no block file for the projector and source
        Unreadable, // the block file exists but cannot be read, or is no well-formed block file
        NoBlock,    // the projector's block did not arrive
    };

    int projector = 0;
    int source = 0;
    Outcome outcome = Outcome::NoBlock;
    int differingBytes = 0;  // when it differs: how many of the 240 bytes
    int firstDifference = 0; // when it differs: the first differing byte, numbered 0 to 239
    QString reason;          // when unreadable: why (the system's reason, or the file's fault)

    // Compares the received block with the block of the file, byte for byte.
    static TBlockComparison Of(int projector, int source, const QByteArray& received,
                               const QByteArray& fromFile);

    // "equal", "differs: 3 bytes, the first is byte 17 (line 2)", "no file", ...
    QString Text() const;
};

// The counts of a compare run, "10 equal, 1 different, 1 no file", leaving out what did not occur.
QString CompareCounts(const QList<TBlockComparison>& comparisons);
// True when there was something to compare and every block was equal to its file.
bool AllEqual(const QList<TBlockComparison>& comparisons);
