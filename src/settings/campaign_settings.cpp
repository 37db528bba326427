#include "settings/campaign_settings.h"

#include "campaign/campaign_runner.h"

#include <QStringList>

#include <optional>

namespace orvo {

namespace {

// A whole number stored as text; a list, a fraction or one beyond an int is none.
std::optional<int> StoredNumber(const QVariant& value)
{
    if (!value.isValid() || value.typeId() == QMetaType::QStringList) return std::nullopt;
    bool ok = false;
    const int number = value.toString().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

}  // namespace

campaign::PriceLimits CampaignSettings::PriceLimits() const
{
    campaign::PriceLimits limits;
    m_settings.beginGroup(QString::fromLatin1(kPriceLimitsGroup));
    for (const QString& key : m_settings.childKeys()) {
        // "1.500,2.999" reads back as a list of two.
        const QVariant value = m_settings.value(key);
        const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                      : value.toString();
        limits[key.toStdString()] = campaign::ReadPriceLimit(text.toStdString());
    }
    m_settings.endGroup();
    return limits;
}

int CampaignSettings::Attempts() const
{
    const std::optional<int> attempts = StoredNumber(m_settings.value(QString::fromLatin1(kCampaignAttemptsKey)));
    return attempts && *attempts > 0 ? *attempts : campaign::kDefaultAttempts;
}

std::chrono::milliseconds CampaignSettings::RetryWait() const
{
    const std::optional<int> seconds = StoredNumber(m_settings.value(QString::fromLatin1(kCampaignRetryWaitKey)));
    return seconds && *seconds >= 0 ? std::chrono::milliseconds(std::chrono::seconds(*seconds))
                                    : campaign::kDefaultRetryWait;
}

std::string CampaignSettings::Database() const
{
    return m_settings.value(QString::fromLatin1(kCampaignDatabaseKey)).toString().trimmed().toStdString();
}

void CampaignSettings::SetPriceLimit(const std::string& product, const std::string& text)
{
    const QString key = QString::fromLatin1(kPriceLimitsGroup) + QLatin1Char('/') +
                        QString::fromStdString(product);
    if (text.empty()) {
        m_settings.remove(key);
    } else {
        m_settings.setValue(key, QString::fromStdString(text));
    }
}

void CampaignSettings::SetAttempts(int attempts)
{
    m_settings.setValue(QString::fromLatin1(kCampaignAttemptsKey), attempts);
}

void CampaignSettings::SetRetryWait(std::chrono::seconds wait)
{
    m_settings.setValue(QString::fromLatin1(kCampaignRetryWaitKey), static_cast<qlonglong>(wait.count()));
}

void CampaignSettings::SetDatabase(const std::string& conninfo)
{
    const QString key = QString::fromLatin1(kCampaignDatabaseKey);
    if (conninfo.empty()) {
        m_settings.remove(key);
    } else {
        m_settings.setValue(key, QString::fromStdString(conninfo));
    }
}

}  // namespace orvo
