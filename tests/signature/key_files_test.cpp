#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "signature/Class_Signature.h"
#include "signature/key_world.h"
#include "support/failures.h"
#include "tools/Class_Tools.h"

namespace hy_wristlog {
namespace {

namespace fs = std::filesystem;
using platform::KeyPairState;
using Signature = Class_Signature;

const char* const Name = "reader";

std::string entriesOf(const std::string& folder) {
  std::string names;
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + " ";
  return names;
}

fs::perms modeOf(const std::string& path) { return fs::status(path).permissions(); }

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST(KeyFiles, BelongToTheirUserAlone) {
  const InWorld<KeyWorld> world;
  const std::string file = world->keys() + "/reader.pem";
  fs::create_directories(world->keys());
  const ::mode_t mask = ::umask(0);
  Signature::fncCheckUserContainer(Name);
  ::umask(mask);
  EXPECT_EQ(modeOf(world->keys()), fs::perms::owner_all);
  EXPECT_EQ(modeOf(file), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(entriesOf(world->keys()), "reader.pem ");
  const std::string pair = contentOf(file);
  EXPECT_TRUE(pair.starts_with("-----BEGIN PRIVATE KEY-----\n"));
  fs::permissions(file, fs::perms::all);
  fs::permissions(world->keys(), fs::perms::all);
  EXPECT_TRUE(Signature::fncCheckUserContainer(Name));
  EXPECT_EQ(modeOf(world->keys()), fs::perms::owner_all);
  EXPECT_EQ(modeOf(file), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(contentOf(file), pair);
  Signature::fncDeleteContainer(Name);
  Signature::fncDeleteContainer(Name);
  EXPECT_EQ(entriesOf(world->keys()), "");
}

TEST(KeyFiles, AreMadeAnewOnlyWhenTheyAreDamaged) {
  const InWorld<KeyWorld> world;
  const std::string file = world->keys() + "/reader.pem";
  Signature::fncCheckUserContainer(Name);
  const std::string pair = contentOf(file);
  std::string flipped = pair;
  const std::size_t middle = pair.find('\n', 200) + 20;
  flipped[middle] = flipped[middle] == 'A' ? 'B' : 'A';
  std::string zeros(300, '\0');
  const std::string damaged[] = {"", "nonsense", zeros, pair.substr(0, pair.size() / 2), flipped};
  for (const std::string& content : damaged) {
    putFile(file, content);
    EXPECT_EQ(world->cryptography().openContainer(file)->keyPairState(), KeyPairState::Damaged) << content;
    EXPECT_EQ(numberOf([] { Signature::fncGetPublicKey(Name); }), 5);
  }
  EXPECT_TRUE(Signature::fncCheckUserContainer(Name));
  EXPECT_NE(contentOf(file), pair);
  EXPECT_EQ(world->cryptography().openContainer(file)->keyPairState(), KeyPairState::Usable);

  const std::string elsewhere = putFile(world->rootFolder() + "/elsewhere", pair);
  const std::pair<std::function<void()>, int> inTheWay[] = {
      {[&] { fs::create_directory(file); }, EISDIR},
      {[&] { fs::create_symlink(elsewhere, file); }, ELOOP},
      {[&] { ::mkfifo(file.c_str(), 0600); }, EINVAL},
      {[&] { putFile(file, std::string(100000, '-')); }, EFBIG},
      {[&] { fs::remove(world->keys()), putFile(world->keys(), ""); }, ENOTDIR}};
  for (const auto& [put, error] : inTheWay) {
    fs::remove(file);
    put();
    EXPECT_EQ(failureOf([] { Signature::fncCheckUserContainer(Name); }),
              std::pair(error, "Error Acquiring Provider Context (" + std::to_string(error) + ")"));
    EXPECT_EQ(contentOf(elsewhere), pair);
  }
}

TEST(KeyFiles, AreWrittenWholeOrNotAtAll) {
  const InWorld<KeyWorld> world;
  fs::create_directories(world->keys());
  const auto formerHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit former{};
  ::getrlimit(RLIMIT_FSIZE, &former);
  const rlimit tight{500, former.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &tight);
  const bool stored = Signature::fncCheckUserContainer(Name);
  ::setrlimit(RLIMIT_FSIZE, &former);
  std::signal(SIGXFSZ, formerHandler);
  EXPECT_FALSE(stored);
  EXPECT_EQ(entriesOf(world->keys()), "");
}

TEST(KeyFiles, OfAnyNameStayInTheirFolder) {
  const InWorld<KeyWorld> world;
  const std::string names[] = {"..", "../../x", "a/b", "a%2Fb", "A", "a", std::string("a\0b", 3)};
  for (const std::string& name : names) EXPECT_TRUE(Signature::fncCheckUserContainer(name));
  EXPECT_EQ(std::distance(fs::directory_iterator(world->keys()), {}), std::ptrdiff_t{std::size(names)});
}

TEST(KeyFiles, TheFirstOfTwoPairsStays) {
  const InWorld<KeyWorld> world;
  const std::string file = world->keys() + "/reader.pem";
  const auto first = world->cryptography().openContainer(file);
  const auto second = world->cryptography().openContainer(file);
  first->generateKeyPair();
  const std::string pair = contentOf(file);
  second->generateKeyPair();
  EXPECT_EQ(contentOf(file), pair);
  // Whoever saw the damage before it was mended deletes nothing.
  world->cryptography().deleteDamagedContainer(file);
  EXPECT_EQ(contentOf(file), pair);
  putFile(file, pair.substr(0, pair.size() / 2));
  world->cryptography().deleteDamagedContainer(file);
  EXPECT_EQ(entriesOf(world->keys()), "");
}

TEST(KeyFiles, TheOpensslCommandUnderstandsThemAndTheSignatures) {
  if (!run("openssl version")) GTEST_SKIP() << "needs the openssl command";
  const InWorld<KeyWorld> world;
  const std::string data = "a€\U0001F600";
  const TemporaryFolder folder;
  folder.put("data", std::string("a\0\xAC\x20\x3D\xD8\x00\xDE", 8));
  const std::string file = world->keys() + "/reader.pem";
  const auto hexOf = [&](const std::string& name) {
    const std::string bytes = contentOf(folder / name);
    return Class_Tools::fncConvertByteArrayToHexString(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  };
  const auto put = [&](const std::string& name, const std::string& hexText) {
    const auto bytes = Class_Tools::fncConvertHexStringToByteArray(hexText);
    folder.put(name, std::string(bytes.begin(), bytes.end()));
  };
  const std::string in = "cd " + folder.path() + " && openssl ";

  Signature::fncCheckUserContainer(Name);
  put("ours.sig", Signature::fncGenerateSignature(Name, data));
  put("ours.der", Signature::fncGetPublicKey(Name));
  EXPECT_TRUE(run(in + "dgst -sha1 -verify ours.der -keyform DER -signature ours.sig data"));
  EXPECT_TRUE(run(in + "dgst -sha1 -sign " + file + " -out again.sig data"));
  EXPECT_EQ(hexOf("again.sig"), hexOf("ours.sig"));

  ASSERT_TRUE(run(in + "genrsa -traditional -out theirs.pem 3072"));
  ASSERT_TRUE(run(in + "pkey -in theirs.pem -pubout -outform DER -out theirs.der"));
  ASSERT_TRUE(run(in + "dgst -sha1 -sign theirs.pem -out theirs.sig data"));
  EXPECT_TRUE(Signature::fncVerifySignature(hexOf("theirs.der"), data, hexOf("theirs.sig")));
  putFile(file, contentOf(folder / "theirs.pem"));
  EXPECT_TRUE(Signature::fncCheckUserContainer(Name));
  EXPECT_EQ(Signature::fncGenerateSignature(Name, data), hexOf("theirs.sig"));

  for (const char* unfit : {"genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out unfit.pem",
                            "rsa -in theirs.pem -pubout -out unfit.pem",
                            "rsa -in theirs.pem -aes128 -passout pass:secret -out unfit.pem"}) {
    ASSERT_TRUE(run(in + unfit)) << unfit;
    putFile(file, contentOf(folder / "unfit.pem"));
    EXPECT_EQ(world->cryptography().openContainer(file)->keyPairState(), KeyPairState::Damaged) << unfit;
  }
}

}  // namespace
}  // namespace hy_wristlog
