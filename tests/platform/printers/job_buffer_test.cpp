// The job buffer of the printers that hand a whole job over when it ends.
#include "platform/printers/job_buffer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace ira::platform::printers {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

std::string text_of(const JobBuffer& job) {
  return {job.bytes().begin(), job.bytes().end()};
}

TEST(JobBuffer, AFailedHandOverKeepsTheWholeJobAndASuccessfulOneDropsIt) {
  JobBuffer job;
  job.begin();
  job.add(bytes_of("first "));
  job.failed();
  // The user retries: the job goes on from its first byte, never left to the end.
  job.begin();
  job.add(bytes_of("second"));
  EXPECT_EQ(text_of(job), "first second");
  EXPECT_TRUE(job.open());
  EXPECT_FALSE(job.left_unfinished());

  job.handed_over();
  EXPECT_FALSE(job.open());
  EXPECT_EQ(text_of(job), "");
  job.begin();
  job.add(bytes_of("next"));
  EXPECT_EQ(text_of(job), "next");
  EXPECT_TRUE(job.left_unfinished());
}

TEST(JobBuffer, BytesOutsideAJobStartOneAndOnlyAJobWithBytesIsLeftUnfinished) {
  JobBuffer job;
  EXPECT_FALSE(job.open());
  job.begin();
  EXPECT_FALSE(job.left_unfinished()) << "an empty job has nothing to hand over";
  job.handed_over();

  job.add(bytes_of("stray"));
  EXPECT_TRUE(job.open());
  EXPECT_EQ(text_of(job), "stray");
  EXPECT_TRUE(job.left_unfinished());
}

}  // namespace
}  // namespace ira::platform::printers
