// Network logins over TLS into kxdevice programs serving certificates made
// for the test: a certificate from an authority the login trusts, a
// self-signed one accepted by its pinned key or with no check at all, and
// each way the check refuses, with its own code.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "DeviceNetSdk.h"
#include "KxdeviceProcess.h"
#include "TestFiles.h"

namespace {

using kxtest::KxdeviceProcess;
using testsupport::TempDir;

const char* const kUser = "admin";
const char* const kGetConfig = R"({"id":7,"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";

// Runs openssl with `args`; a failure fails the test.
bool OpenSsl(const std::vector<std::string>& args, const TempDir& dir) {
    std::vector<std::string> words{"/usr/bin/openssl"};
    words.insert(words.end(), args.begin(), args.end());
    testsupport::ChildStreams streams;
    streams.err = dir.Path("openssl.err");
    const int status = testsupport::RunChild(words, testsupport::Environment({}), streams, 30000);
    EXPECT_EQ(status, 0) << args[0] << ": " << testsupport::ReadFile(dir.Path("openssl.err"));
    return status == 0;
}

// A key pair in DIR/NAME.key and a certificate request in NAME.csr for
// 127.0.0.1.
void MakeKey(const TempDir& dir, const std::string& name) {
    OpenSsl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             dir.Path(name + ".key"), "-out", dir.Path(name + ".csr"), "-subj", "/CN=127.0.0.1"},
            dir);
}

// The "sha256//BASE64" pin of NAME.key's public key, as openssl computes it.
std::string PinOf(const TempDir& dir, const std::string& name) {
    const std::string der = dir.Path(name + ".pub.der");
    const std::string hash = dir.Path(name + ".hash");
    const std::string base64 = dir.Path(name + ".b64");
    OpenSsl({"pkey", "-in", dir.Path(name + ".key"), "-pubout", "-outform", "DER", "-out", der}, dir);
    OpenSsl({"dgst", "-sha256", "-binary", "-out", hash, der}, dir);
    OpenSsl({"base64", "-A", "-in", hash, "-out", base64}, dir);
    std::string text = testsupport::ReadFile(base64);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return "sha256//" + text;
}

// An authority (ca.pem), a device certificate it issued for IP 127.0.0.1
// (issued.pem), and a self-signed one (self.pem), each with its key.
class Certificates {
public:
    Certificates() {
        OpenSsl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 Path("ca.key"), "-out", Path("ca.pem"), "-days", "2", "-subj", "/CN=Test authority", "-addext",
                 "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"},
                m_dir);
        testsupport::WriteFile(Path("issued.ext"), "subjectAltName=IP:127.0.0.1\n");
        MakeKey(m_dir, "issued");
        OpenSsl({"x509", "-req", "-in", Path("issued.csr"), "-CA", Path("ca.pem"), "-CAkey", Path("ca.key"),
                 "-CAcreateserial", "-days", "2", "-extfile", Path("issued.ext"), "-out", Path("issued.pem")},
                m_dir);
        MakeKey(m_dir, "self");
        OpenSsl({"x509", "-req", "-in", Path("self.csr"), "-key", Path("self.key"), "-days", "2", "-extfile",
                 Path("issued.ext"), "-out", Path("self.pem")},
                m_dir);
        issuedPin = PinOf(m_dir, "issued");
        selfPin = PinOf(m_dir, "self");
    }
    std::string Path(const std::string& name) const { return m_dir.Path(name); }
    std::vector<std::string> Serving(const std::string& name) const {
        return {"--tls-cert", Path(name + ".pem"), "--tls-key", Path(name + ".key")};
    }

    std::string issuedPin;
    std::string selfPin;

private:
    TempDir m_dir;
};

// Logs in with `options` and, when that works, makes one call: SDK_OK, or
// the code of the step that failed.
int LogInAndCall(const char* host, int port, const SdkNetworkOptions& options) {
    const long handle = SdkLoginNetworkWith(host, port, kUser, kxtest::kPassword, &options);
    if (handle == 0) return SdkGetLastError();
    char reply[8192];
    const int ok = SdkTransmitJson(handle, kGetConfig, static_cast<int>(std::string(kGetConfig).size()), reply,
                                   sizeof reply, nullptr, 5000);
    const int error = ok ? SDK_OK : SdkGetLastError();
    SdkLogout(handle);
    return error;
}

TEST(TlsLogin, CertificatesAreCheckedAsTheLoginAsks) {
    const Certificates certificates;
    ASSERT_FALSE(certificates.selfPin.empty());
    KxdeviceProcess issued(certificates.Serving("issued"));
    KxdeviceProcess self(certificates.Serving("self"));
    ASSERT_TRUE(issued.Started());
    ASSERT_TRUE(self.Started());
    const std::string ca = certificates.Path("ca.pem");
    const std::string wrongThenRight = certificates.selfPin + ";" + certificates.issuedPin;
    const struct {
        const char* name;
        const KxdeviceProcess& device;
        const char* host;
        const char* caFile;
        const std::string* pin;
        int insecure;
        int error;
        // clang-format off
    } cases[] = {
        {"issued, its authority trusted",     issued, "127.0.0.1", ca.c_str(), nullptr,                   0, SDK_OK},
        {"issued, its authority unknown",     issued, "127.0.0.1", nullptr,    nullptr,                   0, SDK_ERR_UNTRUSTED_CERTIFICATE},
        {"issued, for another host name",     issued, "localhost", ca.c_str(), nullptr,                   0, SDK_ERR_UNTRUSTED_CERTIFICATE},
        {"issued, one of the pins its key's", issued, "127.0.0.1", nullptr,    &wrongThenRight,           0, SDK_OK},
        {"self-signed, pinned",               self,   "127.0.0.1", nullptr,    &certificates.selfPin,     0, SDK_OK},
        {"self-signed, another key pinned",   self,   "127.0.0.1", nullptr,    &certificates.issuedPin,   0, SDK_ERR_PIN_MISMATCH},
        {"self-signed, no pin",               self,   "127.0.0.1", nullptr,    nullptr,                   0, SDK_ERR_UNTRUSTED_CERTIFICATE},
        {"self-signed, another authority",    self,   "127.0.0.1", ca.c_str(), nullptr,                   0, SDK_ERR_UNTRUSTED_CERTIFICATE},
        {"self-signed, not checked",          self,   "127.0.0.1", nullptr,    nullptr,                   1, SDK_OK},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SdkNetworkOptions options{};
        options.tls = 1;
        options.caFile = c.caFile;
        options.pinnedKey = c.pin != nullptr ? c.pin->c_str() : nullptr;
        options.insecure = c.insecure;
        options.capTimeoutMs = 5000;
        EXPECT_EQ(LogInAndCall(c.host, c.device.Port(), options), c.error);
    }
}

// TLS where the device speaks plain HTTP, and plain HTTP where it waits for
// TLS: neither gets a login, and neither waits for its time-out.
TEST(TlsLogin, ProtocolTheDeviceDoesNotSpeakFailsTheLogin) {
    const Certificates certificates;
    KxdeviceProcess secure(certificates.Serving("self"));
    KxdeviceProcess plain({});
    ASSERT_TRUE(secure.Started());
    ASSERT_TRUE(plain.Started());
    SdkNetworkOptions tls{};
    tls.tls = 1;
    tls.insecure = 1;
    tls.capTimeoutMs = 5000;
    EXPECT_EQ(LogInAndCall("127.0.0.1", plain.Port(), tls), SDK_ERR_TLS);
    SdkNetworkOptions clear{};
    clear.capTimeoutMs = 5000;
    // The device's TLS side closes the connection, or answers with a TLS
    // alert, which is no HTTP reply.
    const int error = LogInAndCall("127.0.0.1", secure.Port(), clear);
    EXPECT_TRUE(error == SDK_ERR_CONNECTION_LOST || error == SDK_ERR_BAD_REPLY) << error;
}

}  // namespace

namespace {

struct KxconfigRun {
    int status;
    std::string out;
    std::string err;
};

KxconfigRun RunKxconfig(const std::vector<std::string>& args, const TempDir& dir) {
    std::vector<std::string> words{KXCONFIG_PATH};
    words.insert(words.end(), args.begin(), args.end());
    testsupport::ChildStreams streams;
    streams.out = dir.Path("kxconfig.out");
    streams.err = dir.Path("kxconfig.err");
    const int status = testsupport::RunChild(
        words, testsupport::Environment({{"KXCONFIG_PASSWORD", kxtest::kPassword}}), streams, 30000);
    return {status, testsupport::ReadFile(streams.out), testsupport::ReadFile(streams.err)};
}

// kxconfig on an https:// device: trusted through an authority or a pin,
// refused otherwise with the way to trust it, and --insecure warned about.
TEST(TlsKxconfig, TrustIsGivenOnTheCommandLineAndARefusalSaysHow) {
    const Certificates certificates;
    KxdeviceProcess issued(certificates.Serving("issued"));
    KxdeviceProcess self(certificates.Serving("self"));
    ASSERT_TRUE(issued.Started() && self.Started());
    TempDir dir;
    const std::string issuedUrl = "https://127.0.0.1:" + std::to_string(issued.Port());
    const std::string selfUrl = "https://127.0.0.1:" + std::to_string(self.Port());
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* said;  // part of standard error, or ""
    };
    const Row rows[] = {
        {{"--device", issuedUrl, "--cacert", certificates.Path("ca.pem")}, 0, ""},
        {{"--device", selfUrl, "--pin", certificates.selfPin}, 0, ""},
        {{"--device", selfUrl, "--insecure"}, 0, "warning: --insecure: certificates are not checked"},
        {{"--device", selfUrl}, 1, "is not trusted: no authority vouches for it (a self-signed one?). Trust it with"},
        {{"--device", selfUrl, "--pin", certificates.issuedPin}, 1, "is not the one --pin names"},
        {{"--device", issuedUrl}, 1, "is not trusted"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--user", kUser, "--table", "get", "BitRate"});
        SCOPED_TRACE(args[1] + (args.size() > 7 ? " " + args[2] : std::string()));
        const KxconfigRun run = RunKxconfig(args, dir);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
        if (row.status == 0) {
            EXPECT_NE(run.out.find("BitRate"), std::string::npos) << run.out;
        }
    }
}

}  // namespace
