/*
 * Show adds each message to a record and takes the oldest queued answer, so a test queues answers
 * before the code under test asks and reads the record afterwards. One mutex guards both lists, so
 * Show may run on another thread than the test's.
 */
#pragma once
// A messages service for tests: records every message and answers from a script
// (Yes / Ok when the script is empty).

#include "messages/messages.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace orvo::test {

class ScriptedMessages : public Messages {
public:
    MessageAnswer Show(const Message& message) override
    {
        std::lock_guard lock(m_mutex);
        m_shown.push_back(message);
        if (!m_answers.empty()) {
            MessageAnswer answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        // With no answer queued, an OK/Cancel box is accepted; a test that wants the cancel path
        // has to queue it.
        return message.buttons == MessageButtons::kOk || message.buttons == MessageButtons::kOkCancel
                   ? MessageAnswer::kOk
                   : MessageAnswer::kYes;
    }

    void Answer(MessageAnswer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(answer);
    }

    std::vector<Message> Shown() const
    {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    std::vector<std::string> Texts() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        for (const auto& m : m_shown) texts.push_back(m.text);
        return texts;
    }
    std::string LastText() const
    {
        std::lock_guard lock(m_mutex);
        return m_shown.empty() ? std::string() : m_shown.back().text;
    }
    // Answers not yet used go too, so none is left to reply in the next case.
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_shown.clear();
        m_answers.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<MessageAnswer> m_answers;
    std::vector<Message> m_shown;
};

}  // namespace orvo::test
