#pragma once
// A field for a campaign database's connection string (empty: a campaign file). A string that
// carries a password is shown with the password replaced; left as shown, the field still gives
// the string it was set to, so no window ever holds the password.

#include <QLineEdit>

#include <string>

namespace orvo::ui {

class CDatabaseField : public QLineEdit {
    Q_OBJECT
public:
    explicit CDatabaseField(QWidget* parent = nullptr);

    void SetConninfo(const std::string& conninfo);
    // The string set, while the text is as shown; otherwise the text as typed.
    std::string Conninfo() const;
    // Typed anew, not as set.
    bool Changed() const;

private:
    std::string m_conninfo;
    QString m_shown;
};

}  // namespace orvo::ui
