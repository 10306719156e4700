/*
 * Builds the OpenSSL server context for the HTTPS listener and writes the CA that clients should
 * trust to ca_out. CreateServerTls either loads certificate files given on the command line or
 * generates a fresh CA and leaf. In the generated case it makes two P-256 keys and two
 * certificates, adds CA and server extensions, signs both certificates with the CA key and loads
 * the leaf into the context. The unique_ptr aliases free each key and certificate on every early
 * return.
 */
#include "tools/vendor-sim/tls_setup.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "tools/vendor-sim/state_files.h"

namespace devbench::sim {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

// Adds one extension given in OpenSSL's configuration-string form. The issuer is set in the
// context so "keyid:always" can copy the issuer's key identifier, and "hash" derives the subject
// key identifier from the certificate's own public key.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate valid from a day ago for ten years, with a random serial.
CertPtr NewCertificate(EVP_PKEY* key, const char* common_name) {
  CertPtr cert(X509_new());
  if (!cert) return nullptr;
  unsigned char serial[16];
  RAND_bytes(serial, sizeof(serial));
  // Clearing the top bit keeps the 128-bit serial positive when it is read as a signed DER
  // integer.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof(serial), nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Version value 2 means X.509 v3, which the extensions added later require.
  X509_set_version(cert.get(), 2);
  // Backdating by one day lets a client whose clock runs up to a day behind still accept the
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("devbench vendor-sim"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  return cert;
}

std::string ToPem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

SslCtxPtr NewContext() {
  SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
  // TLS 1.2 is the lowest protocol version this listener negotiates.
  if (ctx) SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  return ctx;
}

SslCtxPtr GeneratedTls(const std::filesystem::path& ca_out, std::string& error) {
  // P-256 keys take microseconds to make, unlike RSA, which keeps start-up fast.
  KeyPtr ca_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  KeyPtr leaf_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!ca_key || !leaf_key) {
    error = "cannot generate TLS keys";
    return nullptr;
  }
  CertPtr ca = NewCertificate(ca_key.get(), "devbench vendor-sim test CA");
  CertPtr leaf = NewCertificate(leaf_key.get(), "127.0.0.1");
  if (!ca || !leaf) {
    error = "cannot create TLS certificates";
    return nullptr;
  }
  // The CA names itself as issuer and the leaf names the CA. Both are signed with the CA key
  // below, so a client that trusts ca_out can verify the leaf.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  X509_set_issuer_name(leaf.get(), X509_get_subject_name(ca.get()));
  const bool extensions_ok =
      AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") &&
      AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
      AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") &&
      AddExtension(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") &&
      AddExtension(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature") &&
      AddExtension(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth") &&
      AddExtension(leaf.get(), ca.get(), NID_subject_key_identifier, "hash") &&
      AddExtension(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid:always") &&
      AddExtension(leaf.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  // Signing has to follow all the extensions, because the signature covers them.
  if (!extensions_ok || X509_sign(ca.get(), ca_key.get(), EVP_sha256()) == 0 ||
      X509_sign(leaf.get(), ca_key.get(), EVP_sha256()) == 0) {
    error = "cannot sign TLS certificates";
    return nullptr;
  }
  SslCtxPtr ctx = NewContext();
  if (!ctx || SSL_CTX_use_certificate(ctx.get(), leaf.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx.get(), leaf_key.get()) != 1) {
    error = "cannot set up the TLS context";
    return nullptr;
  }
  // The CA file is written only once the context is complete, so a failed generation writes
  // nothing to ca_out.
  if (!WriteFileAtomically(ca_out, ToPem(ca.get()), error)) return nullptr;
  return ctx;
}

SslCtxPtr GivenTls(const TlsFiles& given, const std::filesystem::path& ca_out, std::string& error) {
  SslCtxPtr ctx = NewContext();
  // check_private_key fails when the key file does not belong to the loaded certificate.
  if (!ctx || SSL_CTX_use_certificate_chain_file(ctx.get(), given.cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx.get(), given.key.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx.get()) != 1) {
    error =
        "cannot load the TLS certificate " + given.cert.string() + " and key " + given.key.string();
    return nullptr;
  }
  // The given CA is copied to ca_out unchanged, so clients read the trusted CA from the same path
  // in both modes.
  std::string ca_pem;
  if (!ReadWholeFile(given.ca, ca_pem, error)) return nullptr;
  if (!WriteFileAtomically(ca_out, ca_pem, error)) return nullptr;
  return ctx;
}

}  // namespace

SslCtxPtr CreateServerTls(const TlsFiles& given, const std::filesystem::path& ca_out,
                          std::string& error) {
  // An empty cert path selects generation; key and ca are then not read.
  return given.cert.empty() ? GeneratedTls(ca_out, error) : GivenTls(given, ca_out, error);
}

}  // namespace devbench::sim
