#pragma once

// A block set for projectors 1 and 2 that equals the blocks quorvane-sim starts with, but for one
// block: bytes 12 and 13 (line 2) of projector 2, source 93, are FF.

#include "SimBlockFile.h"
#include "SimProjector.h"

#include <QString>
#include <QTest>

struct ChangedBlockSet {
    int projector = 2;
    int source = 93;
    int differingBytes = 0; // of bytes 12 and 13, those that were not FF in the simulator's block
    int firstDifference = 0;

    // Writes the set's files into the directory; false when one cannot be written.
    bool Write(const QString& directory)
    {
        for (int p : {1, 2})
            for (int s : {3, 93}) {
                QByteArray block = Sim::Projector(p).Block(s);
                if (p == projector && s == source) {
                    differingBytes = (quint8(block[12]) != 0xFF) + (quint8(block[13]) != 0xFF);
                    firstDifference = quint8(block[12]) != 0xFF ? 12 : 13;
                    block[12] = char(0xFF);
                    block[13] = char(0xFF);
                }
                QString error;
                if (!Sim::BlockFile::Write(Sim::BlockFile::Path(directory, p, s), block, &error)) {
                    qWarning("%s", qPrintable(error));
                    return false;
                }
            }
        return differingBytes > 0;
    }
};
