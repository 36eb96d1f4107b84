#include "fleet/DeviceJob.h"

#include <memory>

#include "DeviceNetSdk.h"
#include "core/Errors.h"
#include "session/ItemValues.h"
#include "device/ConnectionFactory.h"
#include "session/RunPolicy.h"
#include "core/SdkFailure.h"
#include "session/Session.h"
#include "common/JsonText.h"

namespace kxconfig {

namespace {

// A value from a report or backup as the text that "set" takes.
std::string SetText(const Json::Value& value) {
    if (value.isString()) return value.asString();
    return kxcommon::CompactJson(value);
}

// Thrown inside a job to end it with an outcome.
struct JobEnd {
    DeviceStatus status;
    std::string reason;
};

class DeviceJob {
public:
    DeviceJob(const FleetDevice& device, const std::string& password, const JobSettings& settings)
        : m_settings(settings),
          m_options(*settings.options),
          m_connection(ConnectTo(device.address, device.user, password, m_options.network)) {
        m_outcome.device = device;
    }

    DeviceOutcome Run() {
        try {
            if (m_settings.plan->work == FleetWork::Restore) {
                // Load first: a device without a backup is not logged into.
                if (!EndingJobOnFailure([&] { return m_settings.backup->Has(m_outcome.device); })) {
                    throw JobEnd{DeviceStatus::Unchanged,
                                 "nothing to restore: " + m_settings.backup->Dir() + " holds no backup of it"};
                }
                const DeviceBackup backup =
                    EndingJobOnFailure([&] { return m_settings.backup->Load(m_outcome.device); });
                Restore(backup);
            } else {
                StreamArgs args = m_options.stream;
                Session session(Login(), args);
                if (m_settings.plan->work == FleetWork::Audit) {
                    Audit(session);
                } else {
                    Change(session);
                }
            }
        } catch (const JobEnd& end) {
            m_outcome.status = end.status;
            m_outcome.reason = end.reason;
        }
        return m_outcome;
    }

private:
    long Login() {
        const SdkFailureWatch watch;
        try {
            return m_connection->Login();
        } catch (const DeviceError& error) {
            throw JobEnd{StatusOfSdkError(watch.Code(), DeviceStatus::Failed), error.what()};
        }
    }

    // Runs `step`; its failures end the job: a value the device cannot take
    // as refused, a device failure by what the SDK said.
    template <typename Step>
    auto EndingJobOnFailure(Step step) -> decltype(step()) {
        try {
            return step();
        } catch (const UsageError& error) {
            throw JobEnd{DeviceStatus::Refused, error.what()};
        } catch (const DeviceError& error) {
            throw JobEnd{StatusOfSdkError(error.SdkError(), DeviceStatus::Failed),
                         RunPolicy(*m_connection).Explained(error)};
        }
    }

    void Audit(Session& session) {
        for (const ItemInfo* info : m_settings.plan->columns) {
            const Json::Value item = EndingJobOnFailure([&] { return session.Get(*info, false); });
            m_outcome.items.emplace_back(info->name, CurrentValue(*info, item));
        }
        m_outcome.status = DeviceStatus::Read;
    }

    void Change(Session& session) {
        SaveBackup(session);
        for (const Command& command : m_settings.plan->commands) {
            StopIfAsked();
            if (command.kind == CommandKind::Set) {
                const SetResult set = EndingJobOnFailure(
                    [&] { return session.Set(*FindItem(command.args[0]), command.args[1], m_options.force); });
                Pending(set.info->name, set.before, set.after);
            } else {
                Commit(session);
            }
        }
        SettleStatus();
    }

    void Restore(const DeviceBackup& backup) {
        StreamArgs args = m_options.stream;
        args.channel = backup.channel;
        Session session(Login(), args);
        const ItemList now = EndingJobOnFailure([&] { return session.Dump(); });
        for (const auto& saved : backup.items) {
            const ItemInfo* info = FindItem(saved.first);
            if (info == nullptr || !CanSet(*info)) continue;
            for (const auto& entry : now) {
                if (entry.first != info || SameValue(CurrentValue(*info, entry.second), saved.second)) continue;
                StopIfAsked();
                const SetResult set =
                    EndingJobOnFailure([&] { return session.Set(*info, SetText(saved.second), m_options.force); });
                Pending(info->name, set.before, set.after);
            }
        }
        StopIfAsked();
        Commit(session);
        SettleStatus();
    }

    void SaveBackup(Session& session) {
        const ItemList items = EndingJobOnFailure([&] { return session.Dump(); });
        DeviceBackup backup;
        backup.channel = session.Channel();
        for (const auto& entry : items) {
            const Json::Value value = CurrentValue(*entry.first, entry.second);
            if (CanSet(*entry.first) && !value.isNull()) backup.items.emplace_back(entry.first->name, value);
        }
        m_outcome.backupFile = EndingJobOnFailure([&] { return m_settings.backup->Save(m_outcome.device, backup); });
    }

    void StopIfAsked() {
        if (!m_settings.stop->load()) return;
        throw JobEnd{DeviceStatus::Interrupted, m_committed
                                                    ? "the run was interrupted after a commit; later ones not sent"
                                                    : "the run was interrupted before the commit; nothing sent"};
    }

    // A set's change, until a commit verifies it.
    void Pending(const std::string& item, const Json::Value& before, const Json::Value& sent) {
        for (ItemChange& change : m_outcome.changes) {
            if (change.item == item && change.result == "not sent") {
                change.sent = sent;
                return;
            }
        }
        m_outcome.changes.push_back(ItemChange{item, before, sent, Json::Value(), "not sent"});
    }

    bool HasPending() const {
        for (const ItemChange& change : m_outcome.changes) {
            if (change.result == "not sent") return true;
        }
        return false;
    }

    // On disk before the commit goes out, so that a run ended outright
    // leaves a report that names this device.
    void MarkSending() {
        if (m_settings.report == nullptr) return;
        try {
            m_settings.report->Sending(m_outcome);
        } catch (const DeviceError& error) {
            throw JobEnd{DeviceStatus::Failed, std::string("the commit was not sent: ") + error.what()};
        }
    }

    void Commit(Session& session) {
        const bool pending = HasPending();
        if (pending) MarkSending();
        CommitResult result;
        try {
            result = session.Commit(true, m_options.force);
        } catch (const DeviceError& error) {
            // A commit the device took leaves the session without edits; a
            // failure with them still held came before anything was sent.
            if (!pending || !session.EditNames().empty()) {
                throw JobEnd{StatusOfSdkError(error.SdkError(), DeviceStatus::Failed),
                             RunPolicy(*m_connection).Explained(error)};
            }
            LostAfterCommit(error);
        }
        if (!result.sentAnything) return;
        if (!result.accepted) {
            const bool unknown = RunPolicy::Unconfirmed(result.errorCode);
            for (ItemChange& change : m_outcome.changes) {
                if (change.result == "not sent") change.result = unknown ? "unconfirmed" : "refused";
            }
            throw JobEnd{StatusOfSdkError(result.errorCode, DeviceStatus::NotApplied),
                         RunPolicy(*m_connection).CommitRefusal(result)};
        }
        m_committed = true;
        for (const std::string& notice : m_connection->TakeNotices()) m_outcome.warnings.push_back(notice);
        std::vector<ItemChange> kept;
        for (const ItemChange& change : m_outcome.changes) {
            if (change.result != "not sent") kept.push_back(change);
        }
        for (const VerifyEntry& entry : result.verify) {
            kept.push_back(
                ItemChange{entry.info->name, entry.before, entry.sent, entry.device, VerdictName(entry.verdict)});
        }
        m_outcome.changes = kept;
    }

    [[noreturn]] void LostAfterCommit(const DeviceError& error) {
        m_committed = true;
        for (ItemChange& change : m_outcome.changes) {
            if (change.result == "not sent") change.result = "unverified";
        }
        const DeviceStatus status = StatusOfSdkError(error.SdkError(), DeviceStatus::Failed);
        const char* why = IsRetryable(status) ? "sent; verification failed (the device stopped answering): "
                                              : "sent; verification failed: ";
        throw JobEnd{status, why + RunPolicy(*m_connection).Explained(error)};
    }

    // The outcome of every commit together.
    void SettleStatus() {
        std::string notApplied;
        std::string adapted;
        for (const ItemChange& change : m_outcome.changes) {
            const std::string line = change.item + " (sent " + DisplayValue(change.sent) + ", device holds " +
                                     DisplayValue(change.after) + ")";
            if (change.result == "not applied" || change.result == "changed by another client")
                notApplied += (notApplied.empty() ? "" : "; ") + line +
                              (change.result == "not applied" ? "" : " changed by another client");
            if (change.result == "adapted") adapted += (adapted.empty() ? "" : "; ") + line;
        }
        if (!notApplied.empty()) throw JobEnd{DeviceStatus::NotApplied, "not applied: " + notApplied};
        if (!adapted.empty()) throw JobEnd{DeviceStatus::Adapted, "adapted by the device: " + adapted};
        m_outcome.status = DeviceStatus::Applied;
    }

    const JobSettings& m_settings;
    const RunOptions& m_options;
    std::unique_ptr<DeviceConnection> m_connection;
    DeviceOutcome m_outcome;
    bool m_committed = false;
};

}  // namespace

DeviceStatus StatusOfSdkError(int sdkError, DeviceStatus otherwise) {
    switch (sdkError) {
        case SDK_ERR_CONNECTION_REFUSED:
        case SDK_ERR_UNRESOLVED:
        case SDK_ERR_CONNECTION_LOST: return DeviceStatus::Unreachable;
        case SDK_ERR_LOGIN_REFUSED: return DeviceStatus::LoginRefused;
        case SDK_ERR_TIMEOUT: return DeviceStatus::TimedOut;
        default: return otherwise;
    }
}

DeviceOutcome RunDeviceOnce(const FleetDevice& device, const std::string& password, const JobSettings& settings) {
    try {
        return DeviceJob(device, password, settings).Run();
    } catch (const std::exception& error) {
        DeviceOutcome outcome;
        outcome.device = device;
        outcome.status = DeviceStatus::Failed;
        outcome.reason = error.what();
        return outcome;
    }
}

}  // namespace kxconfig
