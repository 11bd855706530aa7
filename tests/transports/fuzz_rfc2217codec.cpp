// libFuzzer target for the Telnet COM port control reader: any bytes from a server, read after the
// greeting three ways (all at once, byte by byte, and in the pieces the input itself chooses). A
// broken rule stops the run with the input that broke it. Built with -DQUORVANE_FUZZ=ON by clang
// (see tests/CMakeLists.txt); not part of CTest.
//
// Input: one byte n, then n % 16 piece sizes (1 to 256 each, used in turn), then the server's
// bytes.

#include "Rfc2217Codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QByteArray>
#include <QList>

namespace
{

void Require(bool rule)
{
    if (!rule)
        std::abort();
}

struct Reading {
    Rfc2217Codec::Decoded all;
    Rfc2217Codec::Agreement comPort;
    Rfc2217Codec::Agreement binary;
};

Reading Read(const QByteArray& received, const QList<qsizetype>& pieceSizes)
{
    Rfc2217Codec codec;
    codec.Greeting();
    Reading reading;
    qsizetype next = 0;
    for (qsizetype at = 0; at < received.size();) {
        const qsizetype size = pieceSizes.at(next++ % pieceSizes.size());
        const Rfc2217Codec::Decoded decoded = codec.Decode(QByteArray::fromRawData(
            received.constData() + at, std::min(size, received.size() - at)));
        reading.all.Data += decoded.Data;
        reading.all.Reply += decoded.Reply;
        reading.all.Differences += decoded.Differences;
        at += size;
    }
    reading.comPort = codec.ComPortState();
    reading.binary = codec.BinaryState();
    return reading;
}

bool Agree(const Reading& a, const Reading& b)
{
    return a.all.Data == b.all.Data && a.all.Reply == b.all.Reply &&
           a.all.Differences == b.all.Differences && a.comPort == b.comPort && a.binary == b.binary;
}

// The input with every pair of 0xFF read as one, from the front.
QByteArray Folded(const QByteArray& received)
{
    QByteArray folded;
    for (qsizetype i = 0; i < received.size(); ++i) {
        folded += received[i];
        if (quint8(received[i]) == Rfc2217Codec::Iac && i + 1 < received.size() &&
            quint8(received[i + 1]) == Rfc2217Codec::Iac)
            ++i;
    }
    return folded;
}

bool IsSubsequence(const QByteArray& part, const QByteArray& whole)
{
    qsizetype at = 0;
    for (const char byte : part) {
        while (at < whole.size() && whole[at] != byte)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}

bool WholeOptionTriples(const QByteArray& reply)
{
    if (reply.size() % 3 != 0)
        return false;
    for (qsizetype i = 0; i < reply.size(); i += 3) {
        const auto verb = quint8(reply[i + 1]);
        if (quint8(reply[i]) != Rfc2217Codec::Iac ||
            (verb != Rfc2217Codec::Will && verb != Rfc2217Codec::Wont && verb != Rfc2217Codec::Do &&
             verb != Rfc2217Codec::Dont))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t cuts = std::min<std::size_t>(data[0] % 16, size - 1);
    QList<qsizetype> pieceSizes;
    for (std::size_t i = 1; i <= cuts; ++i)
        pieceSizes.append(qsizetype(data[i]) + 1);
    if (pieceSizes.isEmpty())
        pieceSizes.append(7);
    const QByteArray received(reinterpret_cast<const char*>(data + 1 + cuts),
                              qsizetype(size - 1 - cuts));

    const Reading whole = Read(received, {qMax<qsizetype>(received.size(), 1)});
    Require(Agree(whole, Read(received, {1})));
    Require(Agree(whole, Read(received, pieceSizes)));
    Require(IsSubsequence(whole.all.Data, Folded(received)));
    Require(WholeOptionTriples(whole.all.Reply));
    Require(whole.all.Reply.size() <= received.size());
    return 0;
}
