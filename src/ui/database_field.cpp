/*
 * Keeps two forms of one connection string: the real one in m_conninfo and the redacted one in
 * m_shown, which is what the user sees. Comparing the text with m_shown decides which is given
 * back.
 */
#include "ui/database_field.h"

#include "campaign/pg_connection.h"

namespace orvo::ui {

CDatabaseField::CDatabaseField(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("campaignDatabaseEdit"));
    setPlaceholderText(QStringLiteral("empty: a campaign file; postgresql://user@host:port/dbname"));
    setToolTip(
        QStringLiteral("A PostgreSQL database that several machines share; the password belongs in "
                       "~/.pgpass or PGPASSWORD"));
    setAccessibleName(QStringLiteral("Campaign database"));
}

void CDatabaseField::SetConninfo(const std::string& conninfo)
{
    m_conninfo = conninfo;
    m_shown = QString::fromStdString(campaign::RedactConninfo(conninfo));
    setText(m_shown);
}

std::string CDatabaseField::Conninfo() const
{
    // The visible text may have its password replaced and would not connect, so the stored string
    // is returned instead.
    if (!Changed()) return m_conninfo;
    return text().trimmed().toStdString();
}

// Both sides are trimmed, so stray spaces at the ends are no change. Typing the shown text again
// also counts as unchanged.
bool CDatabaseField::Changed() const { return text().trimmed() != m_shown.trimmed(); }

}  // namespace orvo::ui
