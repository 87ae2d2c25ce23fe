#pragma once

// A test CA and a server certificate for 127.0.0.1 signed by it, made with
// the openssl command into a temporary folder that is removed again.

#include <string>

namespace test_support {

class TestCertificates {
public:
    // Makes the files; ok() tells whether that worked.
    TestCertificates();
    ~TestCertificates();
    TestCertificates(TestCertificates const&) = delete;
    TestCertificates& operator=(TestCertificates const&) = delete;

    bool ok() const { return m_ok; }
    std::string ca_file() const { return m_folder + "/ca.pem"; }
    std::string certificate_file() const { return m_folder + "/server.pem"; }
    std::string key_file() const { return m_folder + "/server.key"; }

private:
    std::string m_folder;
    bool m_ok = false;
};

}
