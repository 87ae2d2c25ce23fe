#include "tests/support/test_certificates.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace test_support {

TestCertificates::TestCertificates()
{
    char pattern[] = "/tmp/web_test_ca_XXXXXX";
    // When no folder can be made, m_folder stays empty and m_ok false, and the destructor removes
    // nothing.
    if (!mkdtemp(pattern))
        return;
    m_folder = pattern;
    std::ofstream(m_folder + "/server.ext") << "subjectAltName=IP:127.0.0.1\n"
                                               "basicConstraints=CA:FALSE\n";
    std::string const in = "cd '" + m_folder + "' && ";
    // -nodes leaves the keys unencrypted, so a server loads them without a passphrase.
    std::string const key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::string const quiet = " >/dev/null 2>&1";
    // The && chain runs each command only once the one before it has exited with 0.
    m_ok = std::system((in + "openssl req -x509" + key + " -keyout ca.key -out ca.pem -days 2 -subj /CN=TestCA"
                           + " -addext basicConstraints=critical,CA:TRUE"
                           + " -addext keyUsage=critical,keyCertSign,cRLSign" + quiet)
                           .c_str())
            == 0
        && std::system((in + "openssl req" + key + " -keyout server.key -out server.csr -subj /CN=127.0.0.1" + quiet)
                           .c_str())
            == 0
        && std::system((in
                           + "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
                             " -out server.pem -days 2 -extfile server.ext"
                           + quiet)
                           .c_str())
            == 0;
}

TestCertificates::~TestCertificates()
{
    if (!m_folder.empty()) {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing.
        std::filesystem::remove_all(m_folder, ignored);
    }
}

}
