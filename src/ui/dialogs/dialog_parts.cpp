/*
 * Wires an OK and Cancel pair to a dialog and chains the tab order of its controls. The two
 * orientations differ in widgets and layout but share the object names and the default button. The
 * returned layout has no parent yet, so the caller must add it to its own.
 */
#include "ui/dialogs/dialog_parts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace orvo::ui {

OkCancelButtons MakeOkCancel(QDialog& dialog, Qt::Orientation orientation, std::function<void()> onOk)
{
    OkCancelButtons made;
    if (orientation == Qt::Horizontal) {
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        made.ok = box->button(QDialogButtonBox::Ok);
        made.cancel = box->button(QDialogButtonBox::Cancel);
        // OK does not close the dialog by itself in either branch; onOk has to do that.
        QObject::connect(box, &QDialogButtonBox::accepted, &dialog, std::move(onOk));
        QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        made.layout = new QHBoxLayout;
        made.layout->addWidget(box);
    } else {
        made.ok = new QPushButton(QStringLiteral("OK"), &dialog);
        made.cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
        made.cancel->setAutoDefault(false);
        QObject::connect(made.ok, &QPushButton::clicked, &dialog, std::move(onOk));
        QObject::connect(made.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        made.layout = new QVBoxLayout;
        made.layout->addWidget(made.ok);
        made.layout->addWidget(made.cancel);
    }
    made.ok->setObjectName(QStringLiteral("okButton"));
    made.ok->setDefault(true);
    made.cancel->setObjectName(QStringLiteral("cancelButton"));
    return made;
}

void SetTabChain(std::span<QWidget* const> chain)
{
    // Links neighbours in order: A, B, C gives A to B, then B to C. Fewer than two widgets change
    // nothing.
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void SetTabChain(std::initializer_list<QWidget*> chain)
{
    SetTabChain(std::span<QWidget* const>(chain.begin(), chain.size()));
}

}  // namespace orvo::ui
