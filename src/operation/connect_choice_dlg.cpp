/*
 * Asks whether to dial or wait for a call, then runs the chosen mode on the link before closing.
 * Both buttons end in done(): Continue through OnContinue, Cancel through the reject override. The
 * result says which button was taken, not whether a connection came about.
 */
#include "operation/connect_choice_dlg.h"

#include "operation/link_controller.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvo {

CConnectChoiceDlg::CConnectChoiceDlg(LinkController& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    // Modal to the windows it came from only: the protocol trace stays usable beside it.
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("connectChoiceDialog"));
    // The choice has no caption of its own; screen readers still find it by name.
    setWindowTitle(QString());
    setAccessibleName(QStringLiteral("Dial or answer"));
    auto* text = new QLabel(
        QStringLiteral("A dial-up connection must be established. How do you wish to do this?"), this);
    text->setWordWrap(true);
    m_dial = new QRadioButton(QStringLiteral("&Dial"), this);
    m_dial->setObjectName(QStringLiteral("dialRadio"));
    m_answer = new QRadioButton(QStringLiteral("&Auto answer"), this);
    m_answer->setObjectName(QStringLiteral("autoAnswerRadio"));
    auto* group = new QButtonGroup(this);
    group->addButton(m_dial, kDial);
    group->addButton(m_answer, kAutoAnswer);
    // One button is checked from the start and the group is exclusive, so Method() can test the
    // answer button alone.
    m_dial->setChecked(true);

    auto* proceed = new QPushButton(QStringLiteral("&Continue..."), this);
    proceed->setObjectName(QStringLiteral("continueButton"));
    proceed->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(proceed, &QPushButton::clicked, this, &CConnectChoiceDlg::OnContinue);
    connect(cancel, &QPushButton::clicked, this, &CConnectChoiceDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(proceed);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_dial);
    layout->addWidget(m_answer);
    layout->addLayout(buttons);
}

int CConnectChoiceDlg::Method() const { return m_answer->isChecked() ? kAutoAnswer : kDial; }

void CConnectChoiceDlg::OnContinue()
{
    // Keeps a second click from starting another connection while this one is under way.
    setEnabled(false);
    if (Method() == kDial) {
        m_link.Connect();
    } else {
        m_link.StartAutoAnswer();
    }
    setEnabled(true);
    // Reached whatever the link returned, so a failed attempt also closes the choice with 1.
    done(kContinued);
}

}  // namespace orvo
