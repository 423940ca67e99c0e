#include <string>

#include <gtest/gtest.h>

#include "services/HttpClient.h"
#include "support/LocalHttpServer.h"

namespace pillars::test {
namespace {

// Where the bundle of trusted certificates cannot be read (on a machine
// without ca-certificates, the system's own is not there), the failure names
// the file and the package that provides the system's, and nothing reaches
// the server past the handshake.
TEST(HttpClientTest, AMissingCertificateBundleIsNamedWithItsPackage) {
    LocalHttpServer https(LocalHttpServer::Scheme::HttpsSelfSigned);
    https.answerJson(R"({"Store": "false"})");
    const std::string bundle = "/nonexistent/pillars-test/ca-certificates.crt";
    HttpLimits limits;
    limits.trustedCaFile = bundle;
    HttpClient client(limits);
    HttpResult result = client.get(https.url(), 65536);
    EXPECT_FALSE(result.answered);
    EXPECT_NE(result.error.find("no certificate bundle to check servers with at " + bundle),
              std::string::npos)
        << result.error;
    EXPECT_NE(result.error.find("the ca-certificates package provides"), std::string::npos) << result.error;
    EXPECT_EQ(https.hits(), 0);
}

}  // namespace
}  // namespace pillars::test
