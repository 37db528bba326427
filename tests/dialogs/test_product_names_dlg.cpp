// "Product Names": the list file, typed names, the duplicate check and the way to the blend
// ratios.

#include "model/orvo_configure_doc.h"
#include "support/pump_maker_rows.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"
#include "support/widget_lookup.h"
#include "ui/dialogs/blend_ratios_dlg.h"
#include "ui/dialogs/product_name_list.h"
#include "ui/dialogs/product_names_dlg.h"
#include "ui/dialogs/record_text.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

#include <memory>
#include <string>

using orvo::COrvoConfigureDoc;
using orvo::test::ScriptedMessages;
using orvo::ui::CBlendRatiosDlg;
using orvo::ui::CProductNamesDlg;
using orvo::ui::ProductNameList;

namespace {

using orvo::test::NextTabStop;

}  // namespace

// Tests where the product name dialog gets its suggestions, what it accepts on OK, and how it
// opens the blend ratio dialog. ListFolder writes a list file into a temporary folder, Dialog
// opens the dialog on the shared document with such folders, and Box finds one of the eight combo
// boxes. After a click the tests compare the document, the recorded messages, the focus and the
// committed signal. Products count from 1 in control names and from 0 in the document. Tests that
// check the focus wait for the window to become active first.
class TestProductNamesDlg : public QObject {
    Q_OBJECT

private slots:
    void init();
    void listFilePieces_data();
    void listFilePieces();
    void everyBoxOffersNoneThenTheList();
    void theFirstListFileThatOpensIsUsed();
    void defaultFoldersBeginWithTheProgramsFolder();
    void openingShowsStoredNamesAndLimitsTyping();
    void blendRatiosButtonFollowsThePumpMaker_data();
    void blendRatiosButtonFollowsThePumpMaker();
    void duplicateCheck_data();
    void duplicateCheck();
    void okStoresTrimmedNamesWithBlankCodes();
    void aNameTheRecordCannotHoldIsRefused();
    void cancelChangesNothing();
    void namesShowWhole();
    void blendRatiosStayWhenProductNamesIsCancelled();

private:
    // A folder holding "product names.txt" with the given bytes.
    QString ListFolder(const QByteArray& bytes)
    {
        // The folder object has to outlive this call, so it moves into m_dirs, which keeps it
        // until the next init(). The file object goes out of scope on return, which closes it and
        // writes out buffered bytes before a caller reads the list.
        auto dir = std::make_unique<orvo::test::TempFolder>();
        QFile file(QDir(dir->path()).filePath(QString::fromLatin1(ProductNameList::kFileName)));
        // QVERIFY cannot be used here, because on failure it returns without a value and this
        // method returns a string. Ending the run is the way left to report it.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write list file");
        // Taken before the move below, after which dir is empty.
        const QString path = dir->path();
        m_dirs.push_back(std::move(dir));
        return path;
    }
    // Takes a product from 1 to 8. The result is null if the dialog has no box of that name.
    QComboBox* Box(QWidget& dlg, int product)
    {
        return dlg.findChild<QComboBox*>(QStringLiteral("productBox%1").arg(product));
    }
    // Returns the items in list order, so comparing the result also checks the order of the names.
    static QStringList Items(const QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    }
    // Builds the dialog on the document as it is now, so a test has to set names and pump maker
    // before calling this. Tests that do not look at the suggestions leave the folders out.
    std::unique_ptr<CProductNamesDlg> Dialog(const QStringList& folders = {})
    {
        return std::make_unique<CProductNamesDlg>(*m_doc, *m_messages, nullptr, folders);
    }
    void ClickOk(QWidget& dlg) { dlg.findChild<QPushButton*>(QStringLiteral("okButton"))->click(); }

    std::unique_ptr<COrvoConfigureDoc> m_doc;
    std::unique_ptr<ScriptedMessages> m_messages;
    // Owns the folders made by ListFolder, for as long as the current test may read from them.
    std::vector<std::unique_ptr<orvo::test::TempFolder>> m_dirs;
};

void TestProductNamesDlg::init()
{
    m_doc = std::make_unique<COrvoConfigureDoc>();
    m_messages = std::make_unique<ScriptedMessages>();
    // Lets go of the folders of the test or data row before.
    m_dirs.clear();
}

void TestProductNamesDlg::listFilePieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");

    // The lengths lie around the limit of 59 characters to a piece: one below it, exactly on it,
    // and more than twice as long.
    const QByteArray a58(58, 'a');
    const QByteArray b59(59, 'b');
    const QByteArray c130(130, 'c');

    QTest::newRow("three lines") << QByteArray("Unleaded\nPremium\nDiesel\n")
                                 << QStringList{"Unleaded", "Premium", "Diesel"};
    QTest::newRow("last line without a break")
        << QByteArray("Unleaded\nPremium\nDiesel") << QStringList{"Unleaded", "Premium", "Diesel"};
    // The CR belongs to the line break and must not end up in the name.
    QTest::newRow("lines ended by CR LF")
        << QByteArray("Unleaded\r\nPremium\r\n") << QStringList{"Unleaded", "Premium"};
    // An empty line is kept as an empty name, not dropped.
    QTest::newRow("empty line") << QByteArray("A\n\nB\n") << QStringList{"A", "", "B"};
    // With 58 characters the line break still belongs to the same piece, so no empty name follows.
    // Compare the next row.
    QTest::newRow("58 characters") << a58 + "\nX\n" << QStringList{QString::fromLatin1(a58), "X"};
    // The 59th character ends a piece; the line break then ends an empty one.
    QTest::newRow("59 characters") << b59 + "\n" << QStringList{QString::fromLatin1(b59), ""};
    // 130 splits into 59 + 59 + 12. The line break ends the piece of 12, so no empty piece follows
    // here.
    QTest::newRow("130 characters") << c130 + "\n"
                                    << QStringList{QString(59, QLatin1Char('c')), QString(59, QLatin1Char('c')),
                                                   QString(12, QLatin1Char('c'))};
    // The bytes are decoded one by one: E9 becomes an accented e and 80 the euro sign. Read as
    // UTF-8, neither would be valid.
    QTest::newRow("Windows-1252") << QByteArray("Caf\xe9 \x80\n")
                                  << QStringList{QString::fromUtf8("Caf\u00e9 \u20ac")};
    QTest::newRow("leading and trailing blanks kept") << QByteArray(" Gas \n") << QStringList{" Gas "};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestProductNamesDlg::listFilePieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);

    QCOMPARE(ProductNameList::Parse(bytes), names);
    // The same bytes, this time through a real file, so finding and reading it must not change the
    // result that Parse gives.
    QCOMPARE(ProductNameList::Load({ListFolder(bytes)}), names);
}

void TestProductNamesDlg::everyBoxOffersNoneThenTheList()
{
    auto dlg = Dialog({ListFolder("Unleaded\nPremium\nDiesel")});
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Product Names"));
    for (int product = 1; product <= 8; ++product) {
        QComboBox* box = Box(*dlg, product);
        QVERIFY(box->isEditable());
        // "NONE" is not in the file. The dialog puts it first, which moves the first name of the
        // list to index 1.
        QCOMPARE(Items(box), (QStringList{"NONE", "Unleaded", "Premium", "Diesel"}));
        bool labelled = false;
        for (QLabel* label : dlg->findChildren<QLabel*>()) {
            // Caption and buddy must match on the same label. The buddy is the box that gets the
            // focus when the label's shortcut is pressed, so a right text tied to the wrong box
            // would mislead the user.
            labelled |= orvo::test::Caption(label->text()) == QStringLiteral("Product %1:").arg(product) &&
                        label->buddy() == box;
        }
        QVERIFY(labelled);
    }
    // Tab order: the boxes, OK, Cancel, Blend Ratios.
    QList<QWidget*> order;
    for (int product = 1; product <= 8; ++product) order << Box(*dlg, product);
    for (const char* name : {"okButton", "cancelButton", "blendRatiosButton"}) {
        order << dlg->findChild<QPushButton*>(QLatin1String(name));
    }
    // Compares each stop with the one after it; the step from the last button onwards is left
    // open.
    for (qsizetype i = 1; i < order.size(); ++i) QCOMPARE(NextTabStop(order[i - 1]), order[i]);
}

void TestProductNamesDlg::theFirstListFileThatOpensIsUsed()
{
    // A path inside a newly made folder that holds only the list file, so this one is sure not to
    // exist.
    const QString missing = QDir(ListFolder("x")).filePath(QStringLiteral("nowhere"));
    const QString program = ListFolder("Program\n");
    const QString data = ListFolder("Data\n");

    // The first folder wins outright; the lists are not merged.
    QCOMPARE(ProductNameList::Load({program, data}), QStringList{"Program"});
    QCOMPARE(ProductNameList::Load({missing, data}), QStringList{"Data"});
    QCOMPARE(ProductNameList::Load({missing}), QStringList{});

    // What cannot be a list is passed over at once: a FIFO (which would block), and a file
    // too large for memory.
    const QString fifo = ListFolder("x");
    const QString fifoFile = QDir(fifo).filePath(QString::fromLatin1(ProductNameList::kFileName));
    // mkfifo fails if the name is taken, so the ordinary file has to go first.
    QVERIFY(QFile::remove(fifoFile));
    QCOMPARE(::mkfifo(QFile::encodeName(fifoFile).constData(), 0644), 0);
    const QString huge = ListFolder("Huge\n");
    // One byte more than 16 MiB. The file starts with a valid line, so its size is the only reason
    // to pass it over.
    QVERIFY(QFile::resize(QDir(huge).filePath(QString::fromLatin1(ProductNameList::kFileName)),
                          qint64{16} * 1024 * 1024 + 1));
    QElapsedTimer timer;
    timer.start();
    // Both unsuitable files stand before the good one, so the search has to go on after each of
    // them.
    QCOMPARE(ProductNameList::Load({fifo, huge, data}), QStringList{"Data"});
    // The timer starts after the files are made and so covers only the loading. A FIFO without a
    // writer would hold up a plain open for reading.
    QVERIFY(timer.elapsed() < 2000);

    // No list file: the boxes offer only "NONE".
    auto dlg = Dialog({missing});
    QCOMPARE(Items(Box(*dlg, 1)), QStringList{"NONE"});
}

void TestProductNamesDlg::defaultFoldersBeginWithTheProgramsFolder()
{
    // Worked out at run time, since both the program's folder and the data locations depend on the
    // machine. The whole lists are compared, so the order counts too.
    QStringList expected{QCoreApplication::applicationDirPath()};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        expected << data + QStringLiteral("/orvo-configure");
    }
    QCOMPARE(ProductNameList::DefaultFolders(), expected);
}

void TestProductNamesDlg::openingShowsStoredNamesAndLimitsTyping()
{
    m_doc->m_config.SetProduct(1, "P002", "Diesel");
    m_doc->m_config.SetProduct(2, "P003", "  Lead ");
    auto dlg = Dialog({ListFolder("Unleaded\n")});
    // Product 1 was not set above and shows the name a new document has.
    QCOMPARE(Box(*dlg, 1)->currentText(), QStringLiteral("Fuel Product 01"));
    QCOMPARE(Box(*dlg, 2)->currentText(), QStringLiteral("Diesel"));
    // Trailing blanks, such as the padding in the record, are cut off for display, while leading
    // ones stay.
    QCOMPARE(Box(*dlg, 3)->currentText(), QStringLiteral("  Lead"));

    dlg->show();
    QLineEdit* edit = Box(*dlg, 4)->lineEdit();
    edit->setFocus();
    // The first key replaces the selected old name. Without this the old characters would use up
    // part of the limit.
    edit->selectAll();
    // Twenty letters are typed and the first sixteen, A to P, remain, which is the length of a
    // name in the record.
    QTest::keyClicks(edit, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    QCOMPARE(Box(*dlg, 4)->currentText(), QStringLiteral("ABCDEFGHIJKLMNOP"));
}

void TestProductNamesDlg::blendRatiosButtonFollowsThePumpMaker_data()
{
    using orvo::PumpMaker;
    // The helper fills the table; the test below fetches the columns maker and enabled from it.
    orvo::test::PumpMakerRows({PumpMaker::kNone, PumpMaker::kBennett, PumpMaker::kTokheim});
}

void TestProductNamesDlg::blendRatiosButtonFollowsThePumpMaker()
{
    QFETCH(int, maker);
    QFETCH(bool, enabled);

    // Set before the dialog exists, because the state of the button is read right after
    // construction.
    m_doc->m_config.pumpMaker = maker;
    auto dlg = Dialog();
    auto* button = dlg->findChild<QPushButton*>(QStringLiteral("blendRatiosButton"));
    QCOMPARE(orvo::test::Caption(button->text()), QStringLiteral("Blend Ratios"));
    QCOMPARE(button->isEnabled(), enabled);
}

void TestProductNamesDlg::duplicateCheck_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("focusedProduct");  // 0: accepted

    const QString none = QStringLiteral("NONE");
    // "Diesel" is product 2 and "diesel" product 5. The focus goes to the later one of the pair.
    QTest::newRow("letter case differs") << QStringList{"A", "Diesel", "B", "C", "diesel", "D", "E", "F"} << 5;
    // The names are compared without the blanks around them, so products 3 and 7 clash.
    QTest::newRow("blanks around differ") << QStringList{"A", "B", "Gas", "C", "D", "E", "  gas ", "F"} << 7;
    // There are two pairs: products 1 and 4 (A, a) and products 2 and 6 (X, x). Only the first is
    // reported, so the focus goes to 4 and not to 6.
    QTest::newRow("first pair found decides") << QStringList{"A", "X", "B", "a", "C", "x", "D", "E"} << 4;
    // "NONE" may occur more than once, in any letter case, as it stands for no product.
    QTest::newRow("two NONE") << QStringList{"NONE", "A", "none", "B", "C", "D", "E", "F"} << 0;
    QTest::newRow("empty boxes become NONE") << QStringList{"", "A", "   ", "B", "C", "", "E", "F"} << 0;
    QTest::newRow("all different") << QStringList{"A", "B", "C", "D", "E", "F", "G", "H"} << 0;
}

void TestProductNamesDlg::duplicateCheck()
{
    QFETCH(QStringList, typed);
    QFETCH(int, focusedProduct);

    // A copy of the stored names, to show after a refusal that none was written.
    const auto namesBefore = m_doc->m_config.productName;
    auto dlg = Dialog();
    QSignalSpy committed(dlg.get(), &CProductNamesDlg::configurationCommitted);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    for (int product = 1; product <= 8; ++product) Box(*dlg, product)->setEditText(typed[product - 1]);

    ClickOk(*dlg);

    // Accepted rows end here; what follows is only about refusal.
    if (focusedProduct == 0) {
        QVERIFY(m_messages->Shown().empty());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(committed.count(), 1);
        return;
    }
    // Exactly one message, even in the row with two pairs.
    QCOMPARE(m_messages->Texts(), std::vector<std::string>{CProductNamesDlg::kDuplicateMessage});
    QCOMPARE(m_messages->Shown().front().icon, orvo::MessageIcon::kError);
    QVERIFY(dlg->isVisible());
    // The user is taken to the box that has to change, with the dialog still open.
    QVERIFY(Box(*dlg, focusedProduct)->hasFocus());
    QCOMPARE(m_doc->m_config.productName, namesBefore);
    QVERIFY(!m_doc->IsModified());
    QCOMPARE(committed.count(), 0);
}

void TestProductNamesDlg::okStoresTrimmedNamesWithBlankCodes()
{
    // One name of twenty characters, four more than the record holds.
    auto dlg = Dialog({ListFolder(QByteArray(20, 'L') + "\n")});
    const QStringList typed{"  Diesel  ", "   ", "", "NONE", "Premium", "Unleaded", "Kerosene", ""};
    for (int product = 1; product <= 8; ++product) Box(*dlg, product)->setEditText(typed[product - 1]);
    // A long list item keeps its first 16 characters.
    Box(*dlg, 8)->setCurrentIndex(1);

    ClickOk(*dlg);

    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // Names are trimmed first and then padded to sixteen, so "  Diesel  " is stored as "Diesel"
    // and ten blanks. The twenty L's are cut to sixteen.
    const std::vector<std::string> expected{"Diesel          ", "NONE            ", "NONE            ",
                                            "NONE            ", "Premium         ", "Unleaded        ",
                                            "Kerosene        ", "LLLLLLLLLLLLLLLL"};
    for (std::uint16_t product = 0; product < 8; ++product) {
        std::string_view code;
        std::string_view name;
        // A result of 0 means that code and name have been filled in. Both are views, so they are
        // turned into strings for the comparison.
        QCOMPARE(m_doc->m_config.GetProduct(product, code, name), 0);
        QCOMPARE(std::string(name), expected[product]);
        // The codes P001.. are gone: every code is four blanks.
        QCOMPARE(std::string(code), std::string("    "));
    }
    // The emptied boxes show "NONE" as well.
    QCOMPARE(Box(*dlg, 2)->currentText(), QStringLiteral("NONE"));
    QVERIFY(m_doc->IsModified());
    QCOMPARE(m_doc->m_bNeedsSync, 1);
}

void TestProductNamesDlg::aNameTheRecordCannotHoldIsRefused()
{
    const auto namesBefore = m_doc->m_config.productName;
    auto dlg = Dialog();
    dlg->show();
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    // The Greek capital omega has no place in Windows-1252, so this name cannot be written to the
    // record.
    Box(*dlg, 3)->setEditText(QString::fromUtf8("\u03a9mega"));

    ClickOk(*dlg);

    QCOMPARE(m_messages->Texts(), std::vector<std::string>{orvo::ui::kNotWindows1252Message});
    QVERIFY(dlg->isVisible());
    QVERIFY(Box(*dlg, 3)->hasFocus());
    // The other seven names were fine, but one bad name keeps all of them from being stored.
    QCOMPARE(m_doc->m_config.productName, namesBefore);
    QVERIFY(!m_doc->IsModified());
}

void TestProductNamesDlg::namesShowWhole()
{
    auto dlg = Dialog();
    dlg->show();
    // The text width can be judged only once the window has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    for (int product = 1; product <= 8; ++product) {
        // Both names have the full sixteen characters. W is among the widest letters in a
        // proportional font, so the second one is close to the worst case.
        for (const QString& name : {QStringLiteral("Premium Unleaded"), QStringLiteral("WWWWWWWWWWWWWWWW")})
            QVERIFY2(orvo::test::ShowsWhole(*Box(*dlg, product)->lineEdit(), name), qPrintable(name));
    }
}

void TestProductNamesDlg::cancelChangesNothing()
{
    const auto namesBefore = m_doc->m_config.productName;
    // The codes are compared as well, because OK would have replaced them with blanks even if the
    // names had stayed the same.
    const auto codesBefore = m_doc->m_config.productCode;
    auto dlg = Dialog();
    QSignalSpy committed(dlg.get(), &CProductNamesDlg::configurationCommitted);
    // The names are valid and all different, so nothing but Cancel keeps them from being stored.
    for (int product = 1; product <= 8; ++product)
        Box(*dlg, product)->setEditText(QStringLiteral("Changed %1").arg(product));

    dlg->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();

    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QCOMPARE(m_doc->m_config.productName, namesBefore);
    QCOMPARE(m_doc->m_config.productCode, codesBefore);
    QVERIFY(!m_doc->IsModified());
    QCOMPARE(m_doc->m_bNeedsSync, 0);
    QCOMPARE(committed.count(), 0);
}

void TestProductNamesDlg::blendRatiosStayWhenProductNamesIsCancelled()
{
    // With this pump maker the Blend Ratios button is enabled. A click on a disabled button would
    // do nothing and the dialog would not open.
    m_doc->m_config.pumpMaker = 4;
    const auto namesBefore = m_doc->m_config.productName;
    auto dlg = Dialog();
    QSignalSpy committed(dlg.get(), &CProductNamesDlg::configurationCommitted);
    dlg->show();
    Box(*dlg, 1)->setEditText(QStringLiteral("Changed"));

    bool sawBlendDialog = false;
    // Has to be queued before the click: the click does not return until the modal blend dialog is
    // closed, and this code runs inside that dialog's event loop. Capturing by reference works
    // because the locals are still alive while the click is waiting.
    QTimer::singleShot(0, this, [&] {
        auto* blend = qobject_cast<CBlendRatiosDlg*>(QApplication::activeModalWidget());
        // Without the expected dialog the flag stays false, and the check after the click reports
        // it.
        if (blend == nullptr) return;
        // Also makes sure that the blend dialog was opened as a child of this Product Names
        // dialog.
        sawBlendDialog = blend->parentWidget() == dlg.get();
        auto* box = blend->findChild<QComboBox*>(QStringLiteral("blendBox2"));
        box->setCurrentIndex(box->findText(QStringLiteral("40%")));
        // Closes the blend dialog, which lets the click below return.
        blend->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    dlg->findChild<QPushButton*>(QStringLiteral("blendRatiosButton"))->click();

    QVERIFY(sawBlendDialog);
    // blendBox2 belongs to product 2, hence index 1. The ratio is in the document while Product
    // Names is still open.
    QCOMPARE(int(m_doc->m_config.blendRatio[1]), 40);
    // The spy listens to the Product Names dialog, which therefore has to announce the change made
    // in the blend dialog. Nothing of its own has been stored yet.
    QCOMPARE(committed.count(), 1);
    // The Product Names dialog is still open and unchanged by the blend ratios' OK.
    QVERIFY(dlg->isVisible());
    QCOMPARE(Box(*dlg, 1)->currentText(), QStringLiteral("Changed"));

    dlg->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();

    // Cancel drops the typed names but does not undo the ratios, which their own OK has already
    // stored.
    QCOMPARE(int(m_doc->m_config.blendRatio[1]), 40);
    QCOMPARE(m_doc->m_config.productName, namesBefore);
    // The document stays modified because of the ratio, although the names are as before.
    QVERIFY(m_doc->IsModified());
    QCOMPARE(m_doc->m_bNeedsSync, 1);
}

QTEST_MAIN(TestProductNamesDlg)
#include "test_product_names_dlg.moc"
