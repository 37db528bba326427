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

// Everything up to the outcome. The front end is told it where it came about: a failed read
// or a send on the link, the rest here.
SendChangesOutcome Send(COrvoConfigureDoc& doc, Connection* connection, const SendChangesOptions& options)
{
    const auto tell = [&options](const SendChangesOutcome& outcome) {
        if (options.finished) options.finished(outcome);
    };
    SendChangesOutcome outcome;
    ChangeSet changes;
    bool read = false;
    const bool ran = OnLink(options, SendStage::kReading, connection, [&](Connection* link) {
        changes = PrepareChanges(doc, link, options.sequence, options.scope);
        read = true;
        if (changes.result.Ok()) return true;
        outcome.result = changes.result;
        outcome.changes = std::move(changes);
        tell(outcome);
        return false;
    });
    if (!ran || !read) {
        tell(outcome);  // ReadFailed, nothing read
        return outcome;
    }
    if (!outcome.result.Ok()) return outcome;
    if (options.shape) {
        options.shape(changes.console, doc);
        changes = WorkOutChanges(std::move(changes.console), doc, options.scope);
    }
    if (options.prepared) options.prepared(changes);
    if (changes.plan.Empty()) {
        // Nothing goes over the line: only the outcome is recorded.
        outcome = SendPreparedChanges(doc, std::move(changes), nullptr, options);
        tell(outcome);
        return outcome;
    }
    if (options.confirm && !options.confirm(changes)) {
        outcome.status = SendChangesStatus::kDeclined;
        outcome.changes = std::move(changes);
        tell(outcome);
        return outcome;
    }
    bool sent = false;
    const bool started = OnLink(options, SendStage::kSending, connection, [&](Connection* link) {
        outcome = SendPreparedChanges(doc, std::move(changes), link, options);
        sent = true;
        tell(outcome);
        return outcome.Succeeded();
    });
    if (!started || !sent) tell(outcome);  // ReadFailed with nothing sent: the send could not start
    return outcome;
}

}  // namespace

SendChangesOutcome RunSend(COrvoConfigureDoc& doc, Connection* connection, const SendChangesOptions& options)
{
    SendChangesOutcome outcome = Send(doc, connection, options);
    if (outcome.status == SendChangesStatus::kVerified && options.keepSent) options.keepSent(doc);
    return outcome;
}

}  // namespace orvo
