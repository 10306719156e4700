// The team mirror: `mirror sync` filling a folder from the vendor, and updates that take their
// files from that folder through a real nginx, a file:// address or a plain folder path, with
// the vendor's digests deciding and the vendor's addresses as the way out.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "core/log.h"
#include "tests/integration/update/update_fixture.h"
#include "tests/support/nginx_process.h"
#include "update/mirror_folder.h"
#include "update/mirror_layout.h"
#include "update/mirror_sync.h"
#include "update/verify_installation.h"
#include "util/md5.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

// The build the simulator offers unless an offer_version setting says otherwise.
constexpr const char* kNewBuild = "2.0.0.1";

// The constructor sends devbench's log to dir_/log for LogText, and the destructor turns that
// logging off again.
class MirrorTest : public UpdateTest {
 protected:
  MirrorTest() { InitLog(dir_ / "log", "devbench"); }
  ~MirrorTest() override { InitLog({}, {}); }

  // `devbench-cli mirror sync` into mirror_, reporting to syncLog_.
  MirrorSyncTask Sync(int keep = 2) {
    // keep is the number of builds the mirror retains;
    // KeepOneRemovesTheOldBuildOnlyOnceTheNewOneIsWhole passes 1.
    MirrorSyncTask task;
    task.folder = mirror_;
    task.keep = keep;
    // Reports to syncLog_, so a test can hook one step of the sync through atStep and whenAtStep.
    const UpdateEnvironment env{
        store_, account_, syncLog_, &frame_, nullptr, download_, dir_ / "cookie_code.dat", {}};
    RunMirrorSync(env, task);
    return task;
  }

  // A first installation of the newest build, as a developer's devbench makes it.
  void Install() {
    UpdateContext context = Check();
    ASSERT_EQ(context.checkResult, ResultNewVersion) << context.checkFailText;
    ASSERT_EQ(Update(context), ResultOk) << context.updateFailText;
  }

  void UseMirror(const std::string& address) {
    store_.Modify([&address](ConfigValues& v) { v.mirror_url = address; });
  }

  // The digests of a build's files, from the manifest the mirror stored.
  std::set<std::string> BuildFiles(const std::string& version) const {
    // An unreadable build manifest gives an empty set, which the sync test rejects with
    // ASSERT_FALSE(files.empty()).
    return BuildDigests(MirrorBuildPath(mirror_, version)).value_or(std::set<std::string>{});
  }

  std::size_t DamagedObjects() const {
    std::size_t damaged = 0;
    // Each finding VerifyMirrorObjects reports counts as one damaged object.
    VerifyMirrorObjects(mirror_, [&damaged](const FileFinding&) { ++damaged; });
    return damaged;
  }

  // The object of a file of the newest build, by its name.
  fs::path ObjectOf(const std::string& name) const {
    // Searches the stored manifest's common files, then its private files; the object path comes
    // from the file's hash.
    std::ifstream in(MirrorBuildPath(mirror_, kNewBuild));
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Json::Value manifest;
    EXPECT_TRUE(ParseJson(text, manifest));
    for (const char* part : {"common", "private"}) {
      for (const Json::Value& file : manifest[part]["files"]) {
        if (file["name"].asString() == name) {
          return MirrorObjectPath(mirror_, file["hash"].asString());
        }
      }
    }
    // Fails the test and returns an empty path, which later file operations will not find.
    ADD_FAILURE() << name << " is not in the build";
    return {};
  }

  // Every line devbench logged.
  std::string LogText() const {
    std::string text;
    // Log files can be several, so all of them are joined.
    for (const auto& file : fs::directory_iterator(dir_ / "log")) {
      text += test::ReadFileBytes(file.path());
    }
    return text;
  }

  std::size_t Occurrences(const std::string& text, const std::string& part) const {
    std::size_t count = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" in "aaa" counts twice.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++count;
    }
    return count;
  }

  fs::path mirror_ = dir_ / "mirror";
  UpdateLog syncLog_;
};

TEST_F(MirrorTest, SyncFetchesEachFileOnceUnderItsDigestAndASecondSyncFetchesNothing) {
  const MirrorSyncTask first = Sync();
  ASSERT_EQ(first.context.updateResult, ResultOk) << first.context.updateFailText;
  EXPECT_EQ(first.context.sdkVersion, kNewBuild);
  const std::set<std::string> files = BuildFiles(kNewBuild);
  ASSERT_FALSE(files.empty()) << "builds/2.0.0.1.json is the vendor's manifest";
  // BuildFiles is a set of digests, so equal counts mean each digest was fetched and stored once.
  EXPECT_EQ(first.files, files.size());
  EXPECT_EQ(first.fetched, files.size());
  EXPECT_EQ(FetchedPaths().size(), files.size()) << "each digest fetched once";
  EXPECT_EQ(CountMirrorObjects(mirror_).count, files.size());
  EXPECT_EQ(DamagedObjects(), 0u);

  // Taken before the second sync, which must neither fetch a file nor ask for any address.
  const std::size_t addressRequests = Requests("download_info").size();
  const MirrorSyncTask second = Sync();
  ASSERT_EQ(second.context.updateResult, ResultOk) << second.context.updateFailText;
  EXPECT_EQ(second.fetched, 0u);
  EXPECT_EQ(FetchedPaths().size(), files.size()) << "nothing fetched again";
  EXPECT_EQ(Requests("download_info").size(), addressRequests) << "no addresses asked for";
}

TEST_F(MirrorTest, AnInterruptedSyncLeavesNoHalfObjectAndTheNextOneContinuesIt) {
  // Neither what the vendor sends with another digest nor what is cut short ever takes the name
  // of an object.
  ASSERT_TRUE(sim_.SetFaults(
      R"({"faults":[{"route":"files","fault":"wrong_digest","match":"kavrin_core.dll"}]})"));
  // A file with the wrong digest fails the sync with ResultMd5Mismatch and leaves no object
  // behind.
  EXPECT_EQ(Sync().context.updateResult, ResultMd5Mismatch);
  EXPECT_EQ(DamagedObjects(), 0u);
  ASSERT_TRUE(sim_.SetFaults(
      R"({"faults":[{"route":"files","fault":"truncate","bytes":10,"match":"kavrin_core.dll"}]})"));
  const MirrorSyncTask broken = Sync();
  EXPECT_EQ(broken.context.updateResult, ResultDownloadFailed);
  // The build manifest is written only once all of its objects are whole.
  EXPECT_FALSE(fs::exists(MirrorBuildPath(mirror_, kNewBuild))) << "no build before it is whole";
  EXPECT_EQ(DamagedObjects(), 0u) << "what was cut short never took an object's name";

  ASSERT_TRUE(sim_.SetFaults(R"({"faults":[]})"));
  const MirrorSyncTask rerun = Sync();
  ASSERT_EQ(rerun.context.updateResult, ResultOk) << rerun.context.updateFailText;
  EXPECT_TRUE(fs::exists(ObjectOf("kavrin_core.dll")));
  EXPECT_EQ(CountMirrorObjects(mirror_).count, BuildFiles(kNewBuild).size());
  EXPECT_EQ(DamagedObjects(), 0u);
  const std::vector<Json::Value> core = [&] {
    std::vector<Json::Value> found;
    for (const Json::Value& r : Requests("files")) {
      if (r["path"].asString().ends_with("kavrin_core.dll")) found.push_back(r);
    }
    return found;
  }();
  // Three requests: the wrong digest, the cut transfer, and the rerun.
  ASSERT_EQ(core.size(), 3u);
  // No range means the wrong-digest download was thrown away, so the next attempt started from
  // byte 0.
  EXPECT_TRUE(core[1]["range"].isNull()) << "the file with the wrong digest was not kept";
  // The rerun asked from byte 10, where the truncate fault stopped the previous transfer.
  EXPECT_EQ(core[2]["range"].asString(), "bytes=10-") << "the rerun continued the cut file";
}

TEST_F(MirrorTest, KeepOneRemovesTheOldBuildOnlyOnceTheNewOneIsWhole) {
  InstallOldBuild();
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
  // With keep 1 and the older build offered, the mirror holds only 2.0.0.0.
  ASSERT_EQ(Sync(1).context.updateResult, ResultOk);
  const std::set<std::string> oldFiles = BuildFiles("2.0.0.0");
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":""})"));

  // A new build that cannot be fetched whole takes nothing of the old one away.
  ASSERT_TRUE(sim_.SetFaults(
      R"({"faults":[{"route":"files","fault":"status","status":500,"match":"2.0.0.1/common/lib"}]})"));
  EXPECT_NE(Sync(1).context.updateResult, ResultOk);
  EXPECT_EQ(MirrorBuildVersions(mirror_), std::vector<std::string>{"2.0.0.0"});
  // Every object of the old build is still present.
  EXPECT_EQ(CountMirrorObjects(mirror_, oldFiles).count, oldFiles.size());
  ASSERT_TRUE(sim_.SetFaults(R"({"faults":[]})"));

  // When the sync comes to removing the old build, the new one is whole: a developer updating
  // right then gets every file from the mirror, and nothing from the vendor.
  test::NginxProcess nginx(mirror_);
  ASSERT_EQ(nginx.failure(), "");
  UseMirror(nginx.Url());
  std::size_t vendorFiles = 0;
  // When the sync logs its cleanup step for old builds, the hook runs a developer's check and
  // update against the mirror; vendorFiles counts what that update took from the vendor.
  syncLog_.atStep = "正在清理镜像中旧版本的文件...";
  syncLog_.whenAtStep = [&] {
    const std::size_t before = FetchedPaths().size();
    UpdateContext context = Check();
    ASSERT_EQ(context.checkResult, ResultNewVersion);
    EXPECT_EQ(Update(context), ResultOk) << context.updateFailText;
    vendorFiles = FetchedPaths().size() - before;
  };
  const MirrorSyncTask task = Sync(1);
  ASSERT_EQ(task.context.updateResult, ResultOk) << task.context.updateFailText;
  // The hook is null afterwards only if it was used, which shows the update ran during the sync.
  EXPECT_TRUE(syncLog_.whenAtStep == nullptr) << "the developer updated during the sync";
  EXPECT_EQ(vendorFiles, 0u);
  EXPECT_EQ(task.removedBuilds, std::vector<std::string>{"2.0.0.0"});
  EXPECT_EQ(MirrorBuildVersions(mirror_), std::vector<std::string>{kNewBuild});
  EXPECT_EQ(CountMirrorObjects(mirror_).count, BuildFiles(kNewBuild).size());
  // Set by the developer update that ran inside the hook.
  EXPECT_EQ(store_.Values().sdk_version, kNewBuild);
}

// How a developer's devbench reaches the mirror.
enum class Reach { Http, Https, FileUrl, Folder };

// One instance per way of reaching the mirror.
class MirrorClientTest : public MirrorTest, public ::testing::WithParamInterface<Reach> {};

TEST_P(MirrorClientTest, AnUpdateTakesEveryFileFromTheMirrorAndNoneFromTheVendor) {
  ASSERT_EQ(Sync().context.updateResult, ResultOk);
  // Files fetched from the vendor so far, all by the sync; installing must not add to this.
  const std::size_t synced = FetchedPaths().size();
  std::optional<test::NginxProcess> nginx;
  switch (GetParam()) {
    case Reach::Http:
      nginx.emplace(mirror_);
      break;
    case Reach::Https: {
      // The company's own authority, trusted through the setting, beside the system's.
      const auto tls = test::NginxProcess::MakeCertificates(dir_.path());
      // Make certificates returns nothing when openssl cannot create them.
      ASSERT_TRUE(tls) << "openssl could not make the test certificates";
      // ca_file names the test authority, so the mirror's certificate is trusted through the
      // setting.
      store_.Modify([&tls](ConfigValues& v) { v.ca_file = tls->authority.string(); });
      nginx.emplace(mirror_, tls);
      break;
    }
    case Reach::FileUrl:
      UseMirror("file://" + mirror_.string());
      break;
    case Reach::Folder:
      UseMirror(mirror_.string());
      break;
  }
  if (nginx) {
    ASSERT_EQ(nginx->failure(), "");
    // Only the server cases use an address; the file cases already set theirs.
    UseMirror(nginx->Url("/"));
  }
  Install();
  EXPECT_EQ(FetchedPaths().size(), synced) << "the vendor gave no file";
  // The sync made one download_info request, so more than one means the installation still asked
  // the vendor for addresses.
  EXPECT_GT(Requests("download_info").size(), 1u) << "the addresses are still asked for";
  EXPECT_EQ(Occurrences(LogText(), "未能从镜像取得"), 0u) << LogText();
  if (nginx) {
    const std::vector<std::string> served = nginx->Requests();
    EXPECT_GE(served.size(), BuildFiles(kNewBuild).size());
    for (const std::string& line : served) {
      // Each request the server logged must be a GET under /objects/ answered with 200, so no file
      // missed.
      EXPECT_TRUE(line.starts_with("GET /objects/") && line.find(" 200 ") != std::string::npos)
          << line;
    }
  }
  const VerifyOutcome installed = VerifyInstallation(install_, {});
  // The installed files must match their manifest with no damage.
  EXPECT_EQ(installed.damage, 0u);
}

std::string ReachName(const ::testing::TestParamInfo<Reach>& info) {
  const char* names[] = {"Http", "Https", "FileUrl", "Folder"};
  // Indexed by the enum's value, so this list must follow the order of Reach.
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Reaches, MirrorClientTest,
                         ::testing::Values(Reach::Http, Reach::Https, Reach::FileUrl,
                                           Reach::Folder),
                         ReachName);

// What can be wrong with the mirror; the vendor gives what it cannot.
enum class Fault { MissingObject, DamagedObject, Down };

class MirrorFallbackTest : public MirrorTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(MirrorFallbackTest, TheVendorGivesWhatTheMirrorCannotAndTheLogSaysWhy) {
  ASSERT_EQ(Sync().context.updateResult, ResultOk);
  const std::size_t synced = FetchedPaths().size();
  test::NginxProcess nginx(mirror_);
  ASSERT_EQ(nginx.failure(), "");
  UseMirror(nginx.Url());
  // Found before the fault is made, so MissingObject deletes this object and DamagedObject
  // overwrites it.
  const fs::path core = ObjectOf("kavrin_core.dll");
  switch (GetParam()) {
    case Fault::MissingObject:
      fs::remove(core);
      break;
    case Fault::DamagedObject:
      test::WriteFileBytes(core, "not the file the vendor describes\n");
      break;
    case Fault::Down:
      nginx.Stop();
      break;
  }
  Install();
  const std::vector<std::string> fetched = FetchedPaths();
  // Fetches after `synced` are the ones the installation made from the vendor.
  const std::vector<std::string> fromVendor(fetched.begin() + static_cast<long>(synced),
                                            fetched.end());
  const std::string log = LogText();
  if (GetParam() == Fault::Down) {
    EXPECT_EQ(fromVendor.size(), BuildFiles(kNewBuild).size());
    // With the server down every file comes from the vendor, and the line saying so appears
    // exactly once, not once per file.
    EXPECT_EQ(Occurrences(log, "本次其余文件直接从厂商下载"), 1u) << log;
  } else {
    // Only the missing or damaged object comes from the vendor.
    ASSERT_EQ(fromVendor.size(), 1u);
    EXPECT_TRUE(fromVendor[0].ends_with("/lib/kavrin_core.dll")) << fromVendor[0];
    EXPECT_EQ(Occurrences(log, "未能从镜像取得"), 1u) << log;
    // The expected reason is HTTP 404 for a missing object and an MD5 mismatch for a damaged one.
    const char* why = GetParam() == Fault::MissingObject ? "HTTP 404" : "内容与厂商给出的MD5不符";
    EXPECT_NE(log.find("lib/kavrin_core.dll未能从镜像取得（" + std::string(why)), std::string::npos)
        << log;
    EXPECT_EQ(Occurrences(log, "本次其余文件直接从厂商下载"), 0u);
  }
  const VerifyOutcome installed = VerifyInstallation(install_, {});
  EXPECT_EQ(installed.damage, 0u);
}

std::string FaultName(const ::testing::TestParamInfo<Fault>& info) {
  const char* names[] = {"MissingObject", "DamagedObject", "Down"};
  // Indexed by the enum's value, so this list must follow the order of Fault.
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Faults, MirrorFallbackTest,
                         ::testing::Values(Fault::MissingObject, Fault::DamagedObject, Fault::Down),
                         FaultName);

}  // namespace
}  // namespace devbench
