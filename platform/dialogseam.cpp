/*
 * Routes every dialog request through ask(), which either passes it to an installed responder or
 * hands it to showReal to build and run the matching Qt dialog. Message boxes come from
 * makeMessageBox: each button stores its modal result in a dynamic property, and messageBoxResult
 * reads that property back from the clicked button. Two pieces of state are shared: the responder
 * slot, and the count of open requests that ask() keeps. File dialogs use SeamFileDialog, which
 * asks confirmReplace before an overwrite and finds a typed name regardless of case.
 * messageDlgPos, messageBox, inputQuery and the other helpers fill in a Request and call ask().
 */
#include "dialogseam.h"

#include "dialogseam_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>

namespace dialogs {

namespace {
Responder& responderSlot() {
    // A function-local static is built on first use, so setResponder works even if it is called
    // before other statics are set up.
    static Responder r;
    return r;
}

QString q(const std::string& s) {
    // Passing the length keeps embedded NUL bytes, because the conversion does not stop at the
    // first zero.
    return QString::fromUtf8(s.c_str(), static_cast<int>(s.size()));
}
std::string s8(const QString& s) {
    return s.toUtf8().toStdString();
}

// "I²C Protokoll|*.I2P|Alle|*.*" -> "I²C Protokoll (*.I2P);;Alle (*.*)"
QString qtFilter(const std::string& filter) {
    // An unpaired trailing part is dropped: "A|*.a|B" splits into three parts, the loop runs only
    // for i=0, and the result is "A (*.a)".
    const QStringList parts = q(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << QString("%1 (%2)").arg(parts[i], parts[i + 1]);
    return out.join(";;");
}

// This table's order sets the order of the buttons in a box and of their default captions, and it
// maps each button to its result.
const std::pair<Button, ModalResult> kButtonResults[] = {
    {mbYes, mrYes},     {mbNo, mrNo},       {mbOK, mrOk},         {mbCancel, mrCancel},
    {mbAbort, mrAbort}, {mbRetry, mrRetry}, {mbIgnore, mrIgnore},
};

const char* const kResultProperty = "modalResult";

// The result of the only button of a set, or mrNone.
int singleButtonResult(unsigned buttons) {
    // mbOK gives mrOk; mbYes|mbNo finds mrYes and then returns mrNone at mbNo; an empty set gives
    // mrNone.
    int found = mrNone;
    for (auto [b, mr] : kButtonResults) {
        if (!(buttons & b)) continue;
        if (found != mrNone) return mrNone;
        found = mr;
    }
    return found;
}

// What Esc and the close button give for a request: a box of one button closes with it.
int escapeResultOf(const Request& r) {
    // An escapeResult set on the request wins, even if no button carries that result.
    return r.escapeResult != mrNone ? r.escapeResult : singleButtonResult(r.buttons);
}

// The preset file name joined onto the initial folder, unless it is a path of its own.
QString startPath(const Request& r) {
    // "/data" with "log.i2p" gives "/data/log.i2p"; the name "/tmp/x" stays "/tmp/x"; an empty
    // name gives the folder alone.
    const QString dir = q(r.initialDir);
    const QString name = q(r.value);
    if (name.isEmpty()) return dir;
    if (dir.isEmpty() || QDir::isAbsolutePath(name)) return name;
    return QDir(dir).filePath(name);
}

// Qt's open dialog finds a typed name only as it is spelt (plus the default suffix); the
// program's files were named for a file system that ignores case.
class SeamFileDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

  protected:
    // Returning without calling QFileDialog::accept keeps the dialog open, so answering No to the
    // replace question lets the user choose again.
    void accept() override {
        // The save dialog asks about a name that exists as anything but a folder, a link that
        // names nothing included; the program asks the same for a name it extends later.
        if (acceptMode() == QFileDialog::AcceptSave) {
            const QStringList chosen = selectedFiles();
            if (chosen.size() == 1) {
                const QFileInfo info(chosen.first());
                if ((info.exists() || info.isSymLink()) && !info.isDir() &&
                    !confirmReplace(s8(chosen.first())))
                    return;
            }
        }
        if (fileMode() == QFileDialog::ExistingFile) {
            const QStringList typed = selectedFiles();
            // This runs only when the name as typed does not exist. If a match is found,
            // selectFile replaces the selection so the base accept sees an existing file;
            // otherwise Qt handles the missing name its own way.
            if (typed.size() == 1 && !QFileInfo::exists(typed.first())) {
                const QString found = existingFileIgnoringCase(typed.first(), defaultSuffix());
                if (!found.isEmpty()) selectFile(found);
            }
        }
        QFileDialog::accept();
    }
};

Response showMessage(const Request& r) {
    // The box belongs to this function and is destroyed after exec returns and its result has been
    // read.
    const std::unique_ptr<QMessageBox> box = makeMessageBox(r);
    box->exec();
    return {messageBoxResult(*box), {}};
}

Response showReal(const Request& r) {
    // Without an application object no widget can be built, so every kind is answered with Cancel.
    if (!QApplication::instance()) return {mrCancel, {}};
    switch (r.kind) {
        case Kind::Message:
            return showMessage(r);
        case Kind::InputQuery: {
            bool ok = false;
            QString v =
                QInputDialog::getText(nullptr, q(r.caption), q(r.text), QLineEdit::Normal, q(r.value), &ok);
            // On Cancel the caller's initial value is passed back unchanged.
            return ok ? Response{mrOk, s8(v)} : Response{mrCancel, r.value};
        }
        case Kind::OpenFile:
        case Kind::SaveFile: {
            const std::unique_ptr<QFileDialog> dlg = makeFileDialog(r);
            const int code = dlg->exec();
            return fileDialogResponse(*dlg, code);
        }
        case Kind::SelectDir: {
            QString d = QFileDialog::getExistingDirectory(nullptr, q(r.caption), q(r.value));
            // An empty directory counts as Cancel.
            return d.isEmpty() ? Response{mrCancel, {}} : Response{mrOk, s8(d)};
        }
        case Kind::Printer: {
            // With no printer, Cancel is returned and no dialog is shown.
            if (!r.printer) return {mrCancel, {}};
            QPrintDialog dlg(r.printer, QApplication::activeWindow());
            if (!r.caption.empty()) dlg.setWindowTitle(q(r.caption));
            return dlg.exec() == QDialog::Accepted ? Response{mrOk, {}} : Response{mrCancel, {}};
        }
    }
    // This is reached only for a kind value that matches no case of the switch.
    return {mrCancel, {}};
}
}  // namespace

void setResponder(Responder responder) {
    // An empty function makes the bool test in ask() fail, so the real dialogs return.
    responderSlot() = std::move(responder);
}

bool hasResponder() {
    return static_cast<bool>(responderSlot());
}

namespace {
// This is a plain counter for use on the GUI thread. It rises to 2 when a nested request, such as
// confirmReplace inside a file dialog's accept, is open.
int openRequests = 0;
}  // namespace

bool requestOpen() {
    return openRequests > 0;
}

Response ask(const Request& request) {
    // The guard lowers the count on every way out of ask(), including an exception thrown by the
    // responder.
    struct Open {
        Open() { ++openRequests; }
        ~Open() { --openRequests; }
    } const open;
    if (!responderSlot()) return showReal(request);
    // A scripted Esc: a box closes with its escape result and ignores Esc when it has none (the
    // responder is asked again, as the box would still stand); any other dialog is cancelled.
    for (int round = 0; round < 1000; ++round) {
        Response a = responderSlot()(request);
        if (a.result != mrEscape) return a;
        // For a non-message request, Esc always means Cancel.
        if (request.kind != Kind::Message) return {mrCancel, {}};
        const int escape = escapeResultOf(request);
        // With mrNone, the loop asks the responder again with the same request.
        if (escape != mrNone) return {escape, {}};
    }
    return {mrCancel, {}};  // a responder that never stops pressing Esc
}

std::unique_ptr<QMessageBox> makeMessageBox(const Request& r) {
    auto box = std::make_unique<QMessageBox>();
    switch (r.type) {
        case MsgType::Warning:
            box->setIcon(QMessageBox::Warning);
            break;
        case MsgType::Error:
            box->setIcon(QMessageBox::Critical);
            break;
        case MsgType::Information:
            box->setIcon(QMessageBox::Information);
            break;
        case MsgType::Confirmation:
            box->setIcon(QMessageBox::Question);
            break;
        case MsgType::Custom:
            break;
    }
    // With an empty caption the type's caption is used, which is empty for Custom.
    box->setWindowTitle(q(r.caption.empty() ? typeCaption(r.type) : r.caption));
    box->setText(q(r.text));
    const int escape = escapeResultOf(r);
    // i counts the buttons shown and indexes buttonCaptions; any button past the end of that list
    // gets its standard caption.
    size_t i = 0;
    for (auto [b, mr] : kButtonResults) {
        if (!(r.buttons & b)) continue;
        const std::string cap = i < r.buttonCaptions.size() ? r.buttonCaptions[i] : buttonCaption(b);
        ++i;
        // The buttons keep the order of the class library's boxes, so none gets a Qt role that
        // would reorder it; Esc and the close button are bound explicitly.
        QPushButton* pb = box->addButton(q(cap), QMessageBox::ActionRole);
        pb->setProperty(kResultProperty, static_cast<int>(mr));
        // Results in the table are distinct, so at most one button becomes the escape button. If
        // no button has the escape result, none is bound.
        if (mr == escape) box->setEscapeButton(pb);
    }
    // A box is moved if either coordinate is not -1, so (100, -1) moves it to y = -1.
    if (r.x != -1 || r.y != -1) box->move(r.x, r.y);
    return box;
}

int messageBoxResult(const QMessageBox& box) {
    // If no button was clicked, or the clicked button lacks the property, the result is mrCancel.
    const QAbstractButton* b = box.clickedButton();
    const QVariant v = b ? b->property(kResultProperty) : QVariant();
    return v.isValid() ? v.toInt() : mrCancel;
}

std::unique_ptr<QFileDialog> makeFileDialog(const Request& r) {
    auto dlg = std::make_unique<SeamFileDialog>(nullptr, q(r.caption), startPath(r), qtFilter(r.filter));
    // Qt's own dialog: a desktop's native chooser may match the patterns case-sensitively.
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    // Clearing CaseSensitive makes the name filters match file names regardless of case.
    dlg->setFilter(dlg->filter() & ~QDir::CaseSensitive);
    if (r.kind == Kind::SaveFile) {
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->setFileMode(QFileDialog::AnyFile);
        // This turns off Qt's own overwrite question, so the question is asked only once.
        dlg->setOption(QFileDialog::DontConfirmOverwrite);  // SeamFileDialog asks
    } else {
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        dlg->setFileMode(QFileDialog::ExistingFile);
    }
    if (!r.defaultExt.empty()) dlg->setDefaultSuffix(q(r.defaultExt));
    return dlg;
}

Response fileDialogResponse(const QFileDialog& dlg, int code) {
    const QStringList files = dlg.selectedFiles();
    // A rejected dialog, an empty selection or an empty first path all count as Cancel.
    if (code != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) return {mrCancel, {}};
    return {mrOk, s8(files.first())};
}

QString existingFileIgnoringCase(const QString& path, const QString& defaultExt) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A path that ends in a separator has no file name, so nothing is searched.
    if (name.isEmpty()) return {};
    QStringList wanted{name};
    // For "/d/LOG" with default suffix "i2p", the search names are "LOG" and then "LOG.i2p". An
    // entry "log.I2P" matches the second and gives "/d/log.I2P".
    if (!defaultExt.isEmpty() && info.suffix().isEmpty()) wanted << name + "." + defaultExt;
    const QDir dir = info.absoluteDir();
    // Entries are sorted by name and each exact name is tried against every entry before the
    // extended name, so the first case-insensitive match in name order wins.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& w : wanted)
        for (const QString& e : entries)
            if (e.compare(w, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return {};
}

// The ampersand marks the mnemonic letter, so Cancel ("Abbrechen") and Abort ("&Abbrechen") differ
// only in it.
std::string buttonCaption(Button b) {
    switch (b) {
        case mbYes:
            return "&Ja";
        case mbNo:
            return "&Nein";
        case mbOK:
            return "OK";
        case mbCancel:
            return "Abbrechen";
        case mbAbort:
            return "&Abbrechen";
        case mbRetry:
            return "&Wiederholen";
        case mbIgnore:
            return "&Ignorieren";
    }
    // A value that is not a single enumerator, such as two bits combined, gives an empty caption.
    return {};
}

std::string typeCaption(MsgType t) {
    switch (t) {
        case MsgType::Warning:
            return "Warnung";
        case MsgType::Error:
            return "Fehler";
        case MsgType::Information:
            return "Information";
        case MsgType::Confirmation:
            return "Bestätigen";
        case MsgType::Custom:
            return {};
    }
    return {};
}

static std::vector<std::string> captionsFor(unsigned buttons) {
    std::vector<std::string> out;
    // Captions follow the table order, matching the order in which makeMessageBox adds the
    // buttons.
    for (auto [b, mr] : kButtonResults)
        if (buttons & b) out.push_back(buttonCaption(b));
    return out;
}

// mbYes|mbNo gives mrNo; adding mbCancel gives mrCancel; mbAbort|mbRetry|mbIgnore gives mrNone, so
// Esc is ignored.
int defaultEscapeResult(unsigned buttons) {
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbOK) return mrOk;
    return singleButtonResult(buttons);
}

int messageDlgPos(const std::string& text, MsgType type, unsigned buttons, int x, int y, int escapeResult) {
    Request r;
    r.kind = Kind::Message;
    r.caption = typeCaption(type);
    r.text = text;
    r.type = type;
    r.buttons = buttons;
    r.buttonCaptions = captionsFor(buttons);
    r.x = x;
    r.y = y;
    // The escape result is settled here, so ask() and any responder see the final value.
    r.escapeResult = escapeResult != mrNone ? escapeResult : defaultEscapeResult(buttons);
    return ask(r).result;
}

int messageBox(const std::string& caption, const std::string& text, MsgType type, unsigned buttons,
               const std::vector<std::string>& buttonCaptions, int x, int y, int escapeResult) {
    Request r;
    r.kind = Kind::Message;
    r.caption = caption;
    r.text = text;
    r.type = type;
    r.buttons = buttons;
    // An empty caption list falls back to the standard captions in table order.
    r.buttonCaptions = buttonCaptions.empty() ? captionsFor(buttons) : buttonCaptions;
    r.x = x;
    r.y = y;
    r.escapeResult = escapeResult != mrNone ? escapeResult : defaultEscapeResult(buttons);
    return ask(r).result;
}

void errorBoxCancel(const std::string& text, const std::string& caption) {
    // A lone Cancel button makes the default escape result mrCancel.
    messageBox(caption, text, MsgType::Error, mbCancel, {"Abbrechen"});
}

bool confirmReplace(const std::string& path) {
    // The question shows only the part after the last '/'.
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Yes|No gives the default escape result mrNo, so Esc returns false.
    return messageBox("Speichern unter bestätigen",
                      name + " ist bereits vorhanden.\nMöchten Sie sie ersetzen?", MsgType::Warning,
                      mbYes | mbNo, {}) == mrYes;
}

bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    Request r;
    r.kind = Kind::InputQuery;
    r.caption = caption;
    r.text = prompt;
    r.value = value;
    Response resp = ask(r);
    // value is overwritten only when the answer is OK.
    if (resp.result != mrOk) return false;
    value = resp.value;
    return true;
}

}  // namespace dialogs
