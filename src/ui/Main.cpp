#include "ui/Main.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTextBlock>

#include "ui/Application.h"
#include "ui/ButtonKeys.h"
#include "ui/EcrComm.h"
#include "ui/FormLayout.h"
#include "ui/JournalPrint.h"
#include "ui/QtText.h"
#include "window/FindText.h"
#include "window/HandleExceptions.h"
#include "window/MainForm.h"
#include "window/WindowTexts.h"

namespace {

QRect Rect(const TBounds& b) { return QRect(b.Left, b.Top, b.Width, b.Height); }

// A paragraph per line costs the document far more than the text itself.
// U+2028 is QChar::LineSeparator: a break inside a block.
constexpr TLineBreaks MemoBreaks{.Line = u"\u2028", .GroupSize = LinesPerBlock, .Group = u"\n"};

std::u16string_view Utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Where a file dialog starts: the last folder used while it is there, else
// the documents, never the folder the program happens to run in.
QString DialogFolder(const QSettings& settings) {
    const QString last = settings.value(LastFolderKey).toString();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !last.isEmpty() && QDir(last).exists() ? last : QDir(documents).exists() ? documents : QDir::homePath();
}

}  // namespace

TfmMain::TfmMain(std::uint8_t ecr, QWidget* parent) : QWidget(parent), FState(ecr) {
    setupUi(this);
    setWindowTitle(QString::fromStdU16String(MainTitle(ecr)));
    setFont(FormFont("MS Sans Serif", 11, false, QFont::SansSerif));
    Memo1->setFont(FormFont("Courier New", 13, false, QFont::TypeWriter));
    connect(btnReadEKL, &QPushButton::clicked, this,
            [this] { HandleExceptions([this] { btnReadEKLClick(btnReadEKL); }, ShowException); });
    connect(btnClearEKL, &QPushButton::clicked, this,
            [this] { HandleExceptions([this] { btnClearEKLClick(btnClearEKL); }, ShowException); });
    MakeMenus();
    // Whatever changes Memo1 but the fill is the operator's: Find then
    // searches Memo1's own text.
    connect(Memo1->document(), &QTextDocument::contentsChange, this, [this] {
        if (!FOwnEdit) FMemoIsRead = false;
    });
    FFillTimer.setSingleShot(true);
    connect(&FFillTimer, &QTimer::timeout, this, [this] { FillSlice(); });
    Memo1->viewport()->installEventFilter(this);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const std::unique_ptr<QMenu> menu = MemoMenu();
        menu->exec(Memo1->viewport()->mapToGlobal(at));
    });
    // The stored form of window/MainForm.
    Panel1->setGeometry(0, MainForm::ClientHeight - MainForm::Panel1Height, MainForm::ClientWidth,
                        MainForm::Panel1Height);
    std::vector<TPanelButton> stored;
    for (const auto& [button, place] : PanelButtons()) {
        PressOnEnter(*button);
        stored.push_back(place);
    }
    // The stored client area below the menu bar.
    resize(MainForm::ClientWidth, MenuBar1->height() + MainForm::ClientHeight);
    Layout();
    // Small enough for any screen, never so small that the buttons overlap; the
    // menu bar, the button panel and one line of text.
    setMinimumSize(PanelMinimumWidth(stored), MenuBar1->height() + Panel1->height() +
                                                  Memo1->fontMetrics().lineSpacing() + 2 * Memo1->frameWidth());
    // Where it was last closed; Qt moves a place that is off every screen now
    // back onto one.
    if (const QByteArray geometry = QSettings(SettingsOrganization, SettingsApplication).value(GeometryKey).toByteArray();
        !geometry.isEmpty())
        restoreGeometry(geometry);
}

QKeySequence KeysOf(const TShortcut& keys) {
    if (keys.Empty()) return QKeySequence();
    const int key = keys.Letter ? Qt::Key_A + (keys.Letter - 'A') : Qt::Key_F1 + (keys.Function - 1);
    return QKeySequence(key | (keys.Ctrl ? Qt::CTRL : Qt::KeyboardModifiers()) |
                        (keys.Shift ? Qt::SHIFT : Qt::KeyboardModifiers()));
}

void TfmMain::MakeMenus() {
    MenuBar1 = new QMenuBar(this);
    MenuBar1->setNativeMenuBar(false);  // a part of the window, as in the Windows window
    for (const TWindowMenu which : WindowMenus) {
        QMenu* menu = MenuBar1->addMenu(QString::fromStdU16String(std::u16string(MenuTitle(which))));
        for (const TWindowCommandInfo& row : WindowCommands) {
            if (row.Menu != which) continue;
            if (row.GroupStart && !menu->isEmpty()) menu->addSeparator();
            auto* action = new QAction(QString::fromStdU16String(std::u16string(row.Caption)), this);
            action->setShortcut(KeysOf(row.Keys));
            action->setShortcutContext(Qt::WindowShortcut);
            connect(action, &QAction::triggered, this,
                    [this, command = row.Command] { HandleExceptions([&] { RunCommand(command); }, ShowException); });
            menu->addAction(action);
            addAction(action);  // its shortcut works wherever the focus is in the window
            FActions[static_cast<std::size_t>(row.Command)] = action;
        }
    }
    MenuBar1->adjustSize();
    Action(TWindowCommand::Copy)->setEnabled(false);
    connect(Memo1, &QPlainTextEdit::copyAvailable, Action(TWindowCommand::Copy), &QAction::setEnabled);
}

void TfmMain::RunCommand(TWindowCommand command) {
    switch (command) {
    case TWindowCommand::OpenExport: return OpenExportClick();
    case TWindowCommand::SaveEKLAs: return SaveEKLAsClick();
    case TWindowCommand::ArchiveEKL: return ArchiveEKLClick();
    case TWindowCommand::Print: return PrintClick();
    case TWindowCommand::Quit: close(); return;
    case TWindowCommand::Copy: return Memo1->copy();
    case TWindowCommand::SelectAll: return Memo1->selectAll();
    case TWindowCommand::Find: return FindClick();
    case TWindowCommand::FindNext: return FindNext(true);
    case TWindowCommand::FindPrevious: return FindNext(false);
    case TWindowCommand::KeyboardShortcuts: return ShowShortcuts();
    case TWindowCommand::About: return ShowAbout();
    }
}

void TfmMain::ShowShortcuts() {
    QMessageBox box(QMessageBox::Information, ApplicationTitle(), QString::fromStdU16String(ShortcutList()),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setFont(Memo1->font());  // the keys and the captions in their columns
    box.exec();
}

void TfmMain::ShowAbout() {
    QMessageBox box(QMessageBox::Information, ApplicationTitle(), QString::fromStdU16String(AboutText(READEKL_VERSION)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(windowIcon().pixmap(48));
    box.exec();
}

void TfmMain::closeEvent(QCloseEvent* e) {
    QSettings(SettingsOrganization, SettingsApplication).setValue(GeometryKey, saveGeometry());
    QWidget::closeEvent(e);
}

std::vector<std::pair<QPushButton*, TPanelButton>> TfmMain::PanelButtons() const {
    return {{btnReadEKL, MainForm::btnReadEKL}, {btnClearEKL, MainForm::btnClearEKL}};
}

void TfmMain::btnReadEKLClick(QObject*) { ShowJobEnd(FState.Read(RunEcrThread)); }

void TfmMain::ShowJobEnd(const TJobEnd& end) {
    if (end.Fill) StartFill();
    ShowShown();
    ShowStatus();
    ShowBox(end.Box);
}

void TfmMain::ShowBox(const TJobBox& box) {
    if (box.Text.empty()) return;
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (box.Kind) {
    case TBoxKind::Information: icon = QMessageBox::Information; break;
    case TBoxKind::Warning: icon = QMessageBox::Warning; break;
    case TBoxKind::Error: icon = QMessageBox::Critical; break;
    }
    QMessageBox shown(icon, ApplicationTitle(),
                      QString::fromStdU16String(box.Text).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                      QMessageBox::Ok, this);
    shown.setTextFormat(Qt::PlainText);
    shown.exec();
}

std::unique_ptr<QMenu> TfmMain::MemoMenu() {
    std::unique_ptr<QMenu> menu(Memo1->createStandardContextMenu());
    // The edit's Copy and Select All are the window's, so each command is one action.
    for (const auto& [name, command] : {std::pair{"edit-copy", TWindowCommand::Copy},
                                        std::pair{"select-all", TWindowCommand::SelectAll}}) {
        for (QAction* own : menu->actions()) {
            if (own->objectName() != QLatin1String(name)) continue;
            menu->insertAction(own, Action(command));
            menu->removeAction(own);
        }
    }
    menu->addSeparator();
    for (const TWindowCommandInfo& row : WindowCommands)
        if (row.InContextMenu) menu->addAction(Action(row.Command));
    return menu;
}

void TfmMain::FindClick() {
    QInputDialog dialog(this);
    dialog.setWindowTitle("Find");
    dialog.setLabelText("Find what:");
    dialog.setTextValue(FFindWhat);
    if (dialog.exec() != QDialog::Accepted || dialog.textValue().isEmpty()) return;
    FFindWhat = dialog.textValue();
    FindNext(true);
}

void TfmMain::FindNext(bool forward) {
    if (FFindWhat.isEmpty()) return FindClick();
    const std::u16string_view what = Utf16(FFindWhat);
    const QTextCursor cursor = Memo1->textCursor();
    FFound.reset();
    if (FMemoIsRead) {
        // The lines read, searched where they are.
        if (const auto place = FindNextInLines(FState.ShownLines(), what, PlaceAt(cursor.selectionStart()),
                                               PlaceAt(cursor.selectionEnd()), forward)) {
            FFound = TFoundPlace{place->At, what.size(), place->Wrapped, forward};
            return SelectFound();  // now, or once the fill has reached it
        }
    } else {
        const QString text = Memo1->toPlainText();
        if (const auto place = FindNextPlace(Utf16(text), what, static_cast<std::size_t>(cursor.selectionStart()),
                                             static_cast<std::size_t>(cursor.selectionEnd()), forward))
            return SelectMatch(static_cast<int>(place->At), static_cast<int>(what.size()), place->Wrapped, forward);
    }
    QMessageBox box(QMessageBox::Information, ApplicationTitle(), QString::fromStdU16String(NotFoundText(what)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TfmMain::SelectFound() {
    if (!FFound || !FMemoIsRead || FFound->At.Line >= FFilled) return;  // not in Memo1 yet
    const TFoundPlace found = *FFound;
    FFound.reset();
    SelectMatch(PositionOf(found.At), static_cast<int>(found.Length), found.Wrapped, found.Forward);
}

void TfmMain::SelectMatch(int at, int length, bool wrapped, bool forward) {
    QTextCursor cursor = Memo1->textCursor();
    cursor.setPosition(at);
    cursor.setPosition(at + length, QTextCursor::KeepAnchor);
    Memo1->setTextCursor(cursor);
    Memo1->ensureCursorVisible();
    if (wrapped) PaintStatus(QString::fromStdU16String(std::u16string(WrappedText(forward))));
    else ShowStatus();
}

TLinePlace TfmMain::PlaceAt(int position) const {
    const TStringList& lines = FState.ShownLines();
    const QTextBlock block = Memo1->document()->findBlock(position);
    // Each block holds LinesPerBlock lines, each followed by one break.
    std::size_t line = static_cast<std::size_t>(std::max(block.blockNumber(), 0)) * LinesPerBlock;
    std::size_t offset = static_cast<std::size_t>(position - std::max(block.position(), 0));
    while (line < lines.Count() && offset > lines[line].size()) offset -= lines[line++].size() + 1;
    return {line, offset};
}

int TfmMain::PositionOf(TLinePlace place) const {
    const TStringList& lines = FState.ShownLines();
    const std::size_t first = place.Line / LinesPerBlock * LinesPerBlock;
    std::size_t position = static_cast<std::size_t>(
        Memo1->document()->findBlockByNumber(static_cast<int>(place.Line / LinesPerBlock)).position());
    for (std::size_t line = first; line < place.Line; ++line) position += lines[line].size() + 1;
    return static_cast<int>(position + place.Column);
}

std::optional<std::pair<std::string, TJournalEncoding>> TfmMain::AskFile(const QString& title, bool replaces) {
    QFileDialog dialog(this, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({SaveFilterUtf8, SaveFilterCp1251});
    dialog.setDefaultSuffix("txt");
    // The same dialog wherever it runs, and one the tests can answer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !replaces);
    // The button says what it starts.
    if (!replaces) dialog.setLabelText(QFileDialog::Accept, "Archive");
    QSettings settings(SettingsOrganization, SettingsApplication);
    dialog.setDirectory(DialogFolder(settings));
    dialog.selectFile(QString::fromStdU16String(FState.SuggestedFileName()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    settings.setValue(LastFolderKey, QFileInfo(dialog.selectedFiles().first()).absolutePath());
    return std::pair{QFile::encodeName(dialog.selectedFiles().first()).toStdString(),
                     dialog.selectedNameFilter() == SaveFilterCp1251 ? TJournalEncoding::Cp1251
                                                                     : TJournalEncoding::Utf8};
}

void TfmMain::ArchiveEKLClick() {
    // No "replace it?": a file that holds anything is refused, an empty one taken.
    const auto file = AskFile("Archive EKL", false);
    if (!file) return;
    const auto& [path, encoding] = *file;
    const std::u16string shown = QFile::decodeName(path.c_str()).toStdU16String();
    bool released = false;
    const TRunUnderDialog run = [&](TEcrBaseThread& job, const std::string& caption) {
        if (FMemoIsRead) {
            ReleaseText();
            released = true;
        }
        RunEcrThread(job, caption);
    };
    const TJobEnd end = FState.Archive(path, shown, encoding, "\n", Confirm, run);
    // Nothing exported: the lines shown before, shown again.
    if (released && !end.Fill) StartFill();
    ShowJobEnd(end);
}

void TfmMain::SaveEKLAsClick() {
    if (!FState.HasShownLines()) {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(),
                        "Nothing read yet: Save writes the lines of the last read.", QMessageBox::Ok, this);
        box.exec();
        return;
    }
    if (const std::u16string question = FState.SaveQuestion(); !question.empty() && !Confirm(question)) return;
    const auto file = AskFile("Save EKL as", true);
    if (!file) return;
    const auto& [path, encoding] = *file;
    const TJobBox box =
        FState.Save(path, QFile::decodeName(path.c_str()).toStdU16String(), encoding, "\n", RunEcrThread);
    ShowStatus();
    ShowBox(box);
}

void TfmMain::ShowStatus() {
    const TStringList& lines = FState.ShownLines();
    PaintStatus(QString::fromStdU16String(
        FFilling ? FState.ShowingStatus(lines.Count() == 0 ? 1.0 : static_cast<double>(FFilled) / lines.Count())
                 : FState.Status()));
}

void TfmMain::ShowShown() {
    setWindowTitle(QString::fromStdU16String(FState.Title()));
    Memo1->setReadOnly(!FState.OpenedFile().empty());
}

void TfmMain::OpenExportClick() {
    QFileDialog dialog(this, "Open export");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"EKL exports (*.txt)", "All files (*)"});
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QSettings settings(SettingsOrganization, SettingsApplication);
    dialog.setDirectory(DialogFolder(settings));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    settings.setValue(LastFolderKey, QFileInfo(dialog.selectedFiles().first()).absolutePath());
    OpenExport(QFile::encodeName(dialog.selectedFiles().first()).toStdString());
}

void TfmMain::OpenExport(const std::string& path) {
    TJobEnd end;
    {
        // A long export takes a moment to read and to show.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        struct TRestore {
            ~TRestore() { QGuiApplication::restoreOverrideCursor(); }
        } restore;
        end = FState.Open(path, QFile::decodeName(path.c_str()).toStdU16String());
    }
    ShowJobEnd(end);
}

void TfmMain::PrintClick() {
    if (!FState.HasShownLines()) {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(),
                        QString::fromStdU16String(std::u16string(NothingToPrint)), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle("Print");
    if (dialog.exec() != QDialog::Accepted) return;
    Print(printer);
}

void TfmMain::Print(QPrinter& printer) {
    try {
        FState.Print([&](const TStringList& lines, const std::u16string& title) {
            return PrintJournal(printer, lines, title);
        });
    } catch (...) {
        ShowStatus();
        throw;  // the box says why
    }
    ShowStatus();
}

void TfmMain::PaintStatus(const QString& text) {
    FStatusText = text;
    ElideStatus();
}

void TfmMain::ElideStatus() {
    // Cut at its end where the panel is narrow, the whole text in the tooltip.
    const QString shown = lblStatus->fontMetrics().elidedText(FStatusText, Qt::ElideRight, lblStatus->width());
    lblStatus->setText(shown);
    lblStatus->setToolTip(shown == FStatusText ? QString() : FStatusText);
}

void TfmMain::FillMemo(const TStringList& lines) {
    StopFill();
    FFound.reset();
    FOwnEdit = true;
    Memo1->setPlainText(MemoFillText(lines));
    FOwnEdit = false;
    // Find searches the state's lines: these only when they are those.
    FMemoIsRead = &lines == &FState.ShownLines();
    FFilled = lines.Count();
}

void TfmMain::StartFill() {
    StopFill();
    FFound.reset();
    QTextDocument& document = *Memo1->document();
    FOwnEdit = true;
    // No undo of a fill: its steps would hold a copy of the text.
    document.setUndoRedoEnabled(false);
    Memo1->clear();
    FOwnEdit = false;
    Memo1->setPlaceholderText(QString());
    FMemoIsRead = true;
    FFilled = 0;
    FFilling = true;
    FillSlice();
}

void TfmMain::FillSlice() {
    const TStringList& lines = FState.ShownLines();
    const std::size_t count = std::min(FillSliceLines, lines.Count() - FFilled);
    if (count > 0) {
        QTextCursor end(Memo1->document());
        end.movePosition(QTextCursor::End);
        FOwnEdit = true;
        end.insertText(DisplayText(lines, MemoBreaks, {FFilled, count}));
        FOwnEdit = false;
        if (FFilled == 0) Memo1->moveCursor(QTextCursor::Start);  // the view stays at the top
        FFilled += count;
    }
    if (FFilled < lines.Count()) {
        FFillTimer.start(0);
    } else {
        FFilling = false;
        Memo1->document()->setUndoRedoEnabled(true);
    }
    ShowStatus();
    SelectFound();
}

void TfmMain::StopFill() {
    FFillTimer.stop();
    if (FFilling) Memo1->document()->setUndoRedoEnabled(true);
    FFilling = false;
}

void TfmMain::ReleaseText() {
    StopFill();
    FFound.reset();
    FOwnEdit = true;
    Memo1->clear();
    FOwnEdit = false;
    FMemoIsRead = false;
    Memo1->setPlaceholderText("The text comes back when the archive ends.");
}

bool TfmMain::eventFilter(QObject* watched, QEvent* e) {
    if (watched != Memo1->viewport()) return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() == Qt::LeftButton) {
            FDoubleClicked.start();
            FDoubleClickAt = mouse->position().toPoint();
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        // A third click soon after a double click, where it was: as Qt tells one.
        if (mouse->button() == Qt::LeftButton && FDoubleClicked.isValid() &&
            FDoubleClicked.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
            (mouse->position().toPoint() - FDoubleClickAt).manhattanLength() < QApplication::startDragDistance()) {
            FDoubleClicked.invalidate();
            SelectLineAt(mouse->position().toPoint());
            FTripleClicking = true;
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // The rest of the triple click is its own too; Qt would select the block.
        if (FTripleClicking) {
            if (e->type() == QEvent::MouseButtonRelease) FTripleClicking = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void TfmMain::SelectLineAt(const QPoint& at) {
    const QTextCursor under = Memo1->cursorForPosition(at);
    const QTextBlock block = under.block();
    const QString text = block.text();
    const int offset = under.positionInBlock();
    // (lastIndexOf from -1 would search from the block's end.)
    const int start = offset == 0 ? 0 : static_cast<int>(text.lastIndexOf(QChar::LineSeparator, offset - 1)) + 1;
    qsizetype end = text.indexOf(QChar::LineSeparator, offset);
    if (end < 0) end = text.size();
    // The line with its break, as a triple click takes a line.
    QTextCursor line(Memo1->document());
    line.setPosition(block.position() + start);
    line.setPosition(std::min(block.position() + static_cast<int>(end) + 1, Memo1->document()->characterCount() - 1),
                     QTextCursor::KeepAnchor);
    Memo1->setTextCursor(line);
}

void TfmMain::btnClearEKLClick(QObject*) {
    ShowJobEnd(FState.Clear(Confirm, RunEcrThread));
}

bool Confirm(const std::u16string& question) {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), QString::fromStdU16String(question),
                    QMessageBox::Yes | QMessageBox::No, TApplication::MainForm());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);  // a stray Enter or Space keeps the journal
    return box.exec() == QMessageBox::Yes;
}

void TfmMain::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Layout();
}

void TfmMain::Layout() {
    MenuBar1->setGeometry(0, 0, width(), MenuBar1->height());
    AlignBottom(*Panel1);
    AlignClient(*Memo1, MenuBar1->height(), Panel1->height());
    std::vector<TPanelButton> places;
    for (const auto& [button, place] : PanelButtons()) {
        button->setGeometry(Rect(PlaceInPanel(place, width())));
        places.push_back(place);
    }
    lblStatus->setGeometry(Rect(PanelStatusBounds(places, width())));
    ElideStatus();
}

QString MemoText(const TStringList& lines) { return DisplayText(lines, {.Line = u"\n"}); }

QString MemoFillText(const TStringList& lines) { return DisplayText(lines, MemoBreaks); }
