/*
 * Backs up and restores a Firebird database through the server's service manager. Each public
 * function first encodes its request as a parameter block, then passes it to RunService, which
 * attaches, starts the action, reads the output line by line and detaches. Library errors arrive
 * as exceptions through the status wrapper and are converted in the catch blocks. An error that
 * the utility merely prints is remembered and raised once the output has ended.
 */
#include "platform/db/Backup.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <vector>

#include "platform/db/Database.h"

namespace db {

namespace {

// Pairs a status object with the wrapper that turns a failed call into an exception. The
// overloaded address operator lets "&s" go straight into the client's calls. The order of the
// members matters: w is built from st, so st must come first.
struct Status {
    Firebird::IStatus* st = detail::Master()->getStatus();
    Firebird::ThrowStatusWrapper w{st};
    ~Status() { st->dispose(); }
    Firebird::ThrowStatusWrapper* operator&() { return &w; }
};

// A parameter block built with the client's own builder.
class Spb {
public:
    // The kind decides which tags the block may hold: SPB_ATTACH for the login, SPB_START for an
    // action.
    explicit Spb(unsigned kind) {
        Status s;
        b_ = detail::Master()->getUtilInterface()->getXpbBuilder(&s, kind, nullptr, 0);
    }
    ~Spb() { b_->dispose(); }
    Spb(const Spb&) = delete;
    Spb& operator=(const Spb&) = delete;
    Firebird::IXpbBuilder* operator->() { return b_; }
    // Copies the block because the buffer belongs to the builder and goes when the builder is
    // disposed of.
    std::vector<unsigned char> Bytes() {
        Status s;
        const unsigned char* p = b_->getBuffer(&s);
        return std::vector<unsigned char>(p, p + b_->getBufferLength(&s));
    }

private:
    Firebird::IXpbBuilder* b_;
};

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Attaches to the service manager, starts the action and reads its output
// to the end. The server reports a failure either as an error of a call or
// as an output line of the utility that runs the action; both end as
// db::Error.
void RunService(const ServiceLogin& login, std::vector<unsigned char> start, const ServiceOutput& output) {
    // Without a server the name is the local "service_mgr"; a server called "host" gives
    // "host:service_mgr".
    std::string manager = login.server.empty() ? "service_mgr" : login.server + ":service_mgr";
    Firebird::IService* svc = nullptr;
    // An error line is kept here rather than thrown at once, so that the remaining output is still
    // read and the service detached.
    std::string failure;
    try {
        Status s;
        std::vector<unsigned char> attach;
        {
            Spb a(Firebird::IXpbBuilder::SPB_ATTACH);
            // An empty user or password is left out of the block instead of being sent as an empty
            // value.
            if (!login.user.empty()) a->insertString(&s, isc_spb_user_name, login.user.c_str());
            if (!login.password.empty()) a->insertString(&s, isc_spb_password, login.password.c_str());
            attach = a.Bytes();
        }
        Firebird::IProvider* prov = detail::Master()->getDispatcher();
        try {
            svc = prov->attachServiceManager(&s, manager.c_str(), static_cast<unsigned>(attach.size()),
                                             attach.data());
        } catch (...) {
            // The provider is released on both paths; the attached service does not need it
            // afterwards.
            prov->release();
            throw;
        }
        prov->release();

        // Starting does not wait for the action to finish; the query loop below does, by reading
        // until the output ends.
        svc->start(&s, static_cast<unsigned>(start.size()), start.data());

        const unsigned char items[] = {isc_info_svc_line};
        std::vector<unsigned char> buf(32768);
        for (bool done = false; !done;) {
            svc->query(&s, 0, nullptr, sizeof items, items, static_cast<unsigned>(buf.size()), buf.data());
            const unsigned char* p = buf.data();
            const unsigned char* end = p + buf.size();
            while (p < end && *p != isc_info_end) {
                unsigned char item = *p++;
                if (item == isc_info_svc_line) {
                    if (p + 2 > end) break;
                    // The length is two bytes, low byte first: 0x2C 0x01 gives 44 + 256 = 300.
                    unsigned len = static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
                    p += 2;
                    // A line of length zero marks the end of the output and is the one normal way
                    // out of the outer loop.
                    if (len == 0) {
                        done = true;
                        break;
                    }
                    // Keeps the line within the buffer if the stated length runs past it.
                    if (p + len > end) len = static_cast<unsigned>(end - p);
                    std::string line(reinterpret_cast<const char*>(p), len);
                    p += len;
                    // Only the first error line is kept for the exception; later ones still reach
                    // the output handler.
                    if (failure.empty() && (StartsWith(line, "gbak: ERROR:") || StartsWith(line, "gbak:ERROR:")))
                        failure = line;
                    if (output) output(line);
                } else if (item == isc_info_truncated || item == isc_info_data_not_ready) {
                    // Neither marker ends the output: done stays false, so another query follows.
                    continue;
                } else {
                    break;  // nothing else was asked for
                }
            }
        }
        svc->detach(&s);
        // A successful detach also gives up the interface, so clearing the pointer keeps the
        // handlers below from releasing it again.
        svc = nullptr;
    } catch (const Firebird::FbException&) {
        if (svc) svc->release();
        // Takes no argument and works on the exception being handled, so it has to be called
        // inside the catch block.
        detail::RethrowFirebird();
    } catch (...) {
        // the caller's output handler failed
        if (svc) svc->release();
        throw;
    }
    // Raised after the detach, when the output handler has already seen all the lines.
    if (!failure.empty()) throw Error(failure);
}

}  // namespace

void BackupDatabase(const ServiceLogin& login, const std::string& databasePath, const std::string& backupFile,
                    const ServiceOutput& output) {
    // The request is complete before anything is attached, so a failure to build it opens no
    // connection.
    std::vector<unsigned char> start;
    try {
        Status s;
        Spb b(Firebird::IXpbBuilder::SPB_START);
        b->insertTag(&s, isc_action_svc_backup);
        b->insertString(&s, isc_spb_dbname, databasePath.c_str());
        // The server opens both files, so the paths are those of its machine, not the client's.
        b->insertString(&s, isc_spb_bkp_file, backupFile.c_str());
        // Asks for progress lines; without it the output handler would have little to receive.
        b->insertTag(&s, isc_spb_verbose);
        start = b.Bytes();
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
    RunService(login, std::move(start), output);
}

void RestoreDatabase(const ServiceLogin& login, const std::string& backupFile, const std::string& databasePath,
                     bool replace, const ServiceOutput& output) {
    std::vector<unsigned char> start;
    try {
        Status s;
        Spb b(Firebird::IXpbBuilder::SPB_START);
        b->insertTag(&s, isc_action_svc_restore);
        b->insertString(&s, isc_spb_bkp_file, backupFile.c_str());
        b->insertString(&s, isc_spb_dbname, databasePath.c_str());
        // With replace an existing database is overwritten; otherwise the restore creates a new
        // one and fails if the file already exists.
        b->insertInt(&s, isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
        b->insertTag(&s, isc_spb_verbose);
        start = b.Bytes();
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
    RunService(login, std::move(start), output);
}

}  // namespace db
