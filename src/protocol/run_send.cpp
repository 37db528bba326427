#include "protocol/run_send.h"

#include "model/orvo_configure_doc.h"

namespace orvo {

namespace {

bool OnLink(const SendChangesOptions& options, SendStage stage, Connection* connection,
            const std::function<bool(Connection*)>& work)
{
    if (!options.onLink) {
        (void)work(connection);
        return true;
    }
    return options.onLink(stage, work);
}

// Everything up to the outcome; RunSend tells the front end and keeps the history.
SendChangesOutcome Send(COrvoConfigureDoc& doc, Connection* connection, const SendChangesOptions& options)
{
    ChangeSet changes;
    bool read = false;
    const bool ran = OnLink(options, SendStage::kReading, connection, [&](Connection* link) {
        changes = PrepareChanges(doc, link, options.sequence, options.scope);
        read = true;
        return changes.result == 0;
    });
    SendChangesOutcome outcome;
    if (!ran || !read) return outcome;  // ReadFailed, nothing read
    if (changes.result != 0) {
        outcome.result = changes.result;
        outcome.changes = std::move(changes);
        return outcome;
    }
    if (options.shape) {
        options.shape(changes.console, doc);
        changes = WorkOutChanges(std::move(changes.console), doc, options.scope);
    }
    if (options.prepared) options.prepared(changes);
    if (changes.plan.Empty()) {
        // Nothing goes over the line: only the outcome is recorded.
        return SendPreparedChanges(doc, std::move(changes), nullptr, options);
    }
    if (options.confirm && !options.confirm(changes)) {
        outcome.status = SendChangesStatus::kDeclined;
        outcome.changes = std::move(changes);
        return outcome;
    }
    OnLink(options, SendStage::kSending, connection, [&](Connection* link) {
        outcome = SendPreparedChanges(doc, std::move(changes), link, options);
        return outcome.Succeeded();
    });
    return outcome;  // unchanged (ReadFailed, nothing sent) when the send could not start
}

}  // namespace

SendChangesOutcome RunSend(COrvoConfigureDoc& doc, Connection* connection, const SendChangesOptions& options)
{
    SendChangesOutcome outcome = Send(doc, connection, options);
    if (options.finished) options.finished(outcome);
    if (outcome.status == SendChangesStatus::kVerified && options.keepSent) options.keepSent(doc);
    return outcome;
}

}  // namespace orvo
