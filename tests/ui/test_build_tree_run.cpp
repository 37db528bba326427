// The program run straight from the build tree: the sample product list lies beside it and
// the icon is inside it, so nothing needs installing first.
#include "ui/about_dlg.h"
#include "ui/dialogs/product_name_list.h"
#include "ui/program_icon.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace orvo::ui;

class TestBuildTreeRun : public QObject {
    Q_OBJECT
private slots:
    void productListLiesBesideTheBuiltProgram()
    {
        const QStringList names = ProductNameList::Load({QStringLiteral(ORVO_PROGRAM_DIR)});
        QVERIFY(names.size() > 1);
        QCOMPARE(names.first(), QStringLiteral("Regular Unleaded"));
    }

    void iconIsCompiledIn()
    {
        const QIcon icon = ProgramIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(!icon.pixmap(48, 48).isNull());
        QVERIFY(QFile::exists(QStringLiteral(":/icons/orvo-configure-48.png")));
    }

    // Without an application icon set (a test, or a desktop without the theme entry) the box
    // still shows the program's own icon, not a generic one.
    void aboutBoxShowsTheProgramIcon()
    {
        QApplication::setWindowIcon(QIcon());
        CAboutDlg about;
        const auto labels = about.findChildren<QLabel*>();
        const auto picture = std::find_if(labels.begin(), labels.end(),
                                          [](QLabel* l) { return !l->pixmap().isNull(); });
        QVERIFY(picture != labels.end());
        const QImage shown = (*picture)->pixmap().toImage();
        const QImage expected = ProgramIcon().pixmap(48, 48).toImage();
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_MAIN(TestBuildTreeRun)
#include "test_build_tree_run.moc"
