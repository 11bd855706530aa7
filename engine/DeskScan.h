#pragma once

// What the desk tells of a scan of the line, in the words of each face: per address, the line for
// people and the JSON object; where the scan in hand stands; how it ended, with its closing words,
// its closing object and its exit status. quorvanectl prints these; the "Scan projectors" dialog
// shows its own renderings, kept beside them here.
//
//   address 2: answered, source 93
//   address 5: no answer
//   {"command":"scan","projector":2,"result":"answered","source":93}
//   quorvanectl: scan finished: 3 of 16 addresses answered.

#include "DeskReport.h"
#include "LineScan.h"
#include "ScanReport.h"

#include <QByteArray>
#include <QString>

// The reply's word in the JSON object: "answered", "no-answer", "noise", "refused",
// "no-source-record".
QString ScanReplyName(TScanReply reply);
// Why an address that was asked gave no source record; empty when it did.
QString ScanReplyReason(TScanReply reply);
// What address addr answered, once the scan is done with it: the line for people and the JSON
// object ("source" when it answered, else "reason").
QString ScanAddressLine(int addr, const TScanResult& result);
QByteArray ScanAddressJson(int addr, const TScanResult& result);

// Where the scan in hand stands: "scan: asking address 3 of 16" on the command line; "Asking
// projector 3 of 16..." or "Cancelling after projector 3..." in the dialog.
QString ScanProgressLine(const TLineScan& state);
QString ScanDialogProgress(const TLineScan& state);

// How a scan ended, and what each face tells of it.
struct TScanEnd {
    TScanReport Report;
    // The line's trouble when the scan ended ("the port does not open ..."); empty when none.
    QString Trouble;
    // What asked the scan to end ("asked to end (SIGINT)"); empty when nothing did, or when the
    // operator cancelled it.
    QString StopReason;
    // A frame had gone out on the line.
    bool FrameSent = false;

    // How it ended, as the closing object's "result": "complete", "cancelled", "port-closed".
    QString Name() const;
    // The closing line for people on the command line, without the program's name.
    QString Words() const;
    // The dialog's status once the scan has ended; empty before any scan.
    QString DialogWords() const;
    // The closing object: "answered" and "stray-bytes" beside the words, and why it did not
    // succeed.
    TDeskClosing Closing() const;
    // The JSON object of an address the scan did not come to, for a program that reads every one.
    QByteArray LeftOutJson(int addr) const;
    // Done when every address was asked; the port's failure when it failed; else not all done.
    int ExitStatus() const;
};
