// The main window's log-file commands: new, open, save and save as, and the saving and
// loading of the binary log with its rich-text copy.
#include <QAction>
#include <stdexcept>

#include "capturestore.h"
#include "dialogseam.h"
#include "iicctrlu.h"
#include "logfiles.h"
#include "monitorview.h"
#include "numbertext.h"
#include "projectsettings.h"
#include "rtfwriter.h"
#include "statustexts.h"
#include "tracedecoder.h"
#include "traceview.h"
#include "utf8text.h"

namespace {
// Both the open and the save-as dialogs use this filter, each with "I2P" as its default extension.
const char* const kLogFilter = "I²C Protokoll|*.I2P";
}  // namespace

void TF_IIcCtrl::miNewClick() {
    // Only a modified log asks. Cancel, a closed box or a failed save leave the log, LogPath and
    // DocFlags as they were.
    if ((DocFlags & DocLogModified) && !askSaveChanges(-1, -1, false)) return;
    LogPath.clear();
    // Only the bits in DocLogBits are cleared, so the other document flags keep their state.
    DocFlags &= ~DocLogBits;
    ClearProtokoll();
    UpdateStatus();
    UpdateFileCommands();
}

void TF_IIcCtrl::miOpenClick() {
    if (DocFlags & DocLogModified) {
        const int answer = dialogs::messageDlgPos(
            "Das aktuelle Messprotokoll wurde nicht gesichert!\nSoll es jetzt gespeichert werden?",
            dialogs::MsgType::Warning, dialogs::mbYes | dialogs::mbNo | dialogs::mbCancel, boxX(), boxY(),
            dialogs::mrCancel);
        // Yes saves under the current LogPath, and an empty one falls back to the default log name
        // inside SaveProtokoll. A failed save ends the command so the unsaved log is kept.
        if (answer == dialogs::mrYes) {
            SaveProtokoll(LogPath);
            if (!lastSaveOk_) return;
        } else if (answer != dialogs::mrNo) {
            return;
        }
    }
    // Every document flag is cleared here, before the dialog, whether or not a file is then
    // chosen.
    DocFlags = 0;
    dialogs::Request r;
    r.kind = dialogs::Kind::OpenFile;
    r.filter = kLogFilter;
    r.defaultExt = "I2P";
    r.initialDir = ProjectSettings.DataDir;
    const dialogs::Response a = dialogs::ask(r);
    if (a.result == dialogs::mrOk && !a.value.empty()) {
        LogPath = a.value;
        LoadProtokoll(LogPath);
        // DocLogLoaded is set after the load so that UpdateFileCommands enables the commands for a
        // loaded log.
        DocFlags |= DocLogLoaded;
        UpdateFileCommands();
    }
    UpdateStatus();
}

// Saves the log under LogPath; only a log that was really written counts as saved.
void TF_IIcCtrl::saveLogAndMark() {
    // Only when lastSaveOk_ is set does this clear DocLogModified and disable the Save item and
    // button. After a failure they stay enabled, so the user can save again.
    SaveProtokoll(LogPath);
    if (lastSaveOk_) {
        DocFlags &= ~DocLogModified;
        miSave->setEnabled(false);
        TB_Save->setEnabled(false);
    }
}

void TF_IIcCtrl::miSaveClick() {
    saveLogAndMark();
    UpdateStatus();
}

void TF_IIcCtrl::miSaveAsClick() {
    dialogs::Request r;
    r.kind = dialogs::Kind::SaveFile;
    r.filter = kLogFilter;
    r.defaultExt = "I2P";
    r.value = LogPath;
    r.initialDir = ProjectSettings.DataDir;
    const dialogs::Response a = dialogs::ask(r);
    if (a.result == dialogs::mrOk && !a.value.empty()) {
        // A name without an extension gets "I2P" before it becomes LogPath, and saveLogAndMark
        // then writes under that name.
        LogPath = withDefaultExtension(a.value, "I2P");
        saveLogAndMark();
    }
    UpdateStatus();
}

// The binary log and its rich-text copy are one save: both are written, or neither file (nor
// a backup) changes.
void TF_IIcCtrl::SaveProtokoll(std::string path) {
    // Reset first, so that every early return and every exception reports failure to callers that
    // read lastSaveOk_.
    lastSaveOk_ = false;
    try {
        // path is a copy, so an unnamed log is written as DefaultLogName in the data folder while
        // LogPath itself stays empty.
        if (path.empty()) path = ProjectSettings.DataDir + DefaultLogName;
        const LogSaveNames names = logSaveNames(path);
        rtf::Options opt;
        opt.fontFamily = QStringLiteral("Courier New");
        opt.fontHalfPoints = 20;  // 13 pixels
        // A pixel at 96 dpi is 1440 / 96 = 15 twips, so an indent of 10 becomes 150 twips.
        opt.leftIndentTwips = RE_I2CMonitor->leftIndent() * 15;
        const QByteArray copy = rtf::documentToRtf(*RE_I2CMonitor->document(), opt);
        const CaptureStore* store = captureStore();
        if (!store) throw std::runtime_error("no store");
        const SaveOutcome saved =
            writeLogPair(names, *store, std::string_view(copy.constData(), std::size_t(copy.size())));
        // If the binary file cannot be created and nothing else failed, only this specific message
        // is shown. Every other non-Ok result is thrown into the catch below, which shows the
        // generic error.
        if (saved.result == SaveResult::CannotCreate && saved.failed == 0) {
            // This box names the failure: no second, unknown one.
            dialogs::errorBoxCancel("Binäre Protokolldatei konnte nicht geöffnet werden");
            return;
        }
        if (saved.result != SaveResult::Ok) throw std::runtime_error("log not saved");
        lastSaveOk_ = true;
    } catch (...) {
        lastSaveOk_ = false;
        dialogs::errorBoxCancel(
            "Unbekannter Systemfehler!\nProtokolldateien konnten nicht gespeichert werden.");
    }
}

void TF_IIcCtrl::LoadProtokoll(const std::string& path) {
    // The view and the store are cleared before reading. On a failed read, the store is reset so
    // that no partial log stays behind.
    ClearProtokoll();
    CaptureStore* store = captureStore();
    if (!store) return;
    if (!readBinaryLog(path, *store)) {
        store->reset();
        dialogs::errorBoxCancel(path + " konnte nicht geöffnet werden.");
        return;
    }
    // The telegram index is rebuilt from the data just read, before the trace is shown. bulk lives
    // until the display call ends.
    store->RebuildTelegramIndex();
    MonitorBulk bulk(RE_I2CMonitor);
    ShowTraceOffline("I²C-Analyzer Protokolldatei: " + path, 0);
}
