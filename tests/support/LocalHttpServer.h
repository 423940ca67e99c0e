#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace pillars::test {

// A certificate over `key` named CN=`commonName`, good from an hour ago for a
// day; the caller names its issuer, adds its extensions and signs it.
inline X509* newCertificate(EVP_PKEY* key, long serial, const char* commonName) {
    X509* cert = X509_new();
    if (cert == nullptr) {
        throw std::runtime_error("cannot make a test certificate");
    }
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return cert;
}

// Adds an extension to `cert`, with `issuer` for the key identifiers.
inline void addCertificateExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) {
        throw std::runtime_error("cannot make a certificate extension");
    }
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate as PEM text, as a client is given what it should trust.
inline std::string certificatePemOf(X509* cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// A certificate authority made fresh for a test: servers it signs are
// trusted by a client pointed at its certificate, and by nobody else.
class TestCertificateAuthority {
public:
    TestCertificateAuthority() {
        key_.reset(EVP_EC_gen("P-256"));
        if (!key_) {
            throw std::runtime_error("cannot make a test certificate authority");
        }
        cert_.reset(newCertificate(key_.get(), 1, "pillars test authority"));
        X509* cert = cert_.get();
        X509_set_issuer_name(cert, X509_get_subject_name(cert));
        addCertificateExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
        addCertificateExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
        addCertificateExtension(cert, cert, NID_subject_key_identifier, "hash");
        if (X509_sign(cert, key_.get(), EVP_sha256()) == 0) {
            throw std::runtime_error("cannot sign the test authority");
        }
    }
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // A certificate for 127.0.0.1 over `key`, signed by this authority.
    X509* sign(EVP_PKEY* key, long serial) const {
        X509* cert = newCertificate(key, serial, "127.0.0.1");
        X509_set_issuer_name(cert, X509_get_subject_name(cert_.get()));
        addCertificateExtension(cert, cert_.get(), NID_basic_constraints, "critical,CA:FALSE");
        addCertificateExtension(cert, cert_.get(), NID_ext_key_usage, "serverAuth");
        addCertificateExtension(cert, cert_.get(), NID_subject_alt_name, "IP:127.0.0.1");
        if (X509_sign(cert, key_.get(), EVP_sha256()) == 0) {
            X509_free(cert);
            throw std::runtime_error("cannot sign the test certificate");
        }
        return cert;
    }

    // The authority's certificate as PEM text, for a client to trust.
    std::string certificatePem() const { return certificatePemOf(cert_.get()); }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> cert_{nullptr, X509_free};
};

// A web server on 127.0.0.1 for the remote configuration tests: every
// request to /config is answered by the handler the test sets (and every
// POST to /ingest by another, for the analytics collector's). It can hold
// its answers until the test lets them go, and serve HTTPS with a
// certificate it signs itself (which nobody trusts) or one signed by a
// test authority.
class LocalHttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    enum class Scheme { Http, HttpsSelfSigned, HttpsSignedByAuthority };

    explicit LocalHttpServer(Scheme scheme = Scheme::Http) : scheme_(scheme) {
        if (scheme == Scheme::Http) {
            server_ = std::make_unique<httplib::Server>();
        } else {
            makeCertificate();
            server_ = std::make_unique<httplib::SSLServer>(cert_.get(), key_.get());
        }
        start();
    }
    // HTTPS with a certificate signed by `authority`.
    LocalHttpServer(const TestCertificateAuthority& authority, long serial)
        : scheme_(Scheme::HttpsSignedByAuthority) {
        key_.reset(EVP_EC_gen("P-256"));
        if (!key_) {
            throw std::runtime_error("cannot make a test key");
        }
        cert_.reset(authority.sign(key_.get(), serial));
        server_ = std::make_unique<httplib::SSLServer>(cert_.get(), key_.get());
        start();
    }

private:
    void start() {
        // Answers go out at once rather than after the client's delayed ACK.
        server_->set_tcp_nodelay(true);
        server_->Get("/config", [this](const httplib::Request& req, httplib::Response& res) {
            heldOr(handler_)(req, res);
        });
        server_->Post("/ingest", [this](const httplib::Request& req, httplib::Response& res) {
            heldOr(postHandler_)(req, res);
        });
        server_->Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) {
            std::this_thread::yield();
        }
    }

    // Counts the request, waits while the server holds, then gives the
    // handler it is to run.
    Handler heldOr(const Handler& handler) {
        std::unique_lock lock(mutex_);
        ++hits_;
        if (holding_) {
            ++held_;
            wake_.notify_all();
            wake_.wait(lock, [this] { return !holding_ || stopping_; });
        }
        return handler;
    }

public:
    ~LocalHttpServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_->stop();
        thread_.join();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void answer(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    // Requests posted to /ingest go to `handler`.
    void answerPosts(Handler handler) {
        std::lock_guard lock(mutex_);
        postHandler_ = std::move(handler);
    }
    void answerJson(const std::string& body) {
        answer([body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
    }
    std::string url(const std::string& path = "/config") const {
        return std::string(scheme_ == Scheme::Http ? "http" : "https") +
               "://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }
    int hits() const {
        std::lock_guard lock(mutex_);
        return hits_;
    }

    // From now on requests wait, before their handler runs, until release.
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
        held_ = 0;
    }
    // Blocks until a request is waiting in hold.
    void waitUntilHeld() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return held_ > 0; });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        wake_.notify_all();
    }
    // For handlers that take their time: waits `span`; false once the
    // server is stopping, when the handler should give up.
    bool pause(std::chrono::milliseconds span) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, span, [this] { return stopping_; });
    }

    // The certificate of an HTTPS server, as PEM text.
    std::string certificatePem() const { return certificatePemOf(cert_.get()); }

private:
    // A throwaway key and a certificate for 127.0.0.1 that signs itself,
    // made fresh for every server so that none is ever kept or trusted.
    void makeCertificate() {
        key_.reset(EVP_EC_gen("P-256"));
        if (!key_) {
            throw std::runtime_error("cannot make a test certificate");
        }
        cert_.reset(newCertificate(key_.get(), 1, "127.0.0.1"));
        X509* cert = cert_.get();
        X509_set_issuer_name(cert, X509_get_subject_name(cert));
        addCertificateExtension(cert, cert, NID_subject_alt_name, "IP:127.0.0.1");
        if (X509_sign(cert, key_.get(), EVP_sha256()) == 0) {
            throw std::runtime_error("cannot sign the test certificate");
        }
    }

    Scheme scheme_;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> cert_{nullptr, X509_free};
    std::unique_ptr<httplib::Server> server_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Handler handler_ = [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
    };
    Handler postHandler_ = [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
    };
    int hits_ = 0;
    bool holding_ = false;
    int held_ = 0;
    bool stopping_ = false;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace pillars::test
