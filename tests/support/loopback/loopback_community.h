// The loopback server's community share ("community=1"): after game entry a
// ranking error code, a school notice, a quiz with four small pictures and a
// lock; then answers to ranking queries (a page of three lines one version
// up), school refreshes and talk pages, the teacher-request board (two
// lines), an error code to a student invitation, a new quiz on the
// change-picture request, and an answer judged: the first picture's text
// (the red one) is right, which the system channel tells and which lifts
// the lock; anything else is told wrong and asked again.
#pragma once

#include <cstdint>
#include <string>

// The quiz's question id and its answer deadline after entry, in seconds.
enum : uint32_t { LOOPBACK_QUIZ_ID = 4242, LOOPBACK_QUIZ_SECONDS = 90, LOOPBACK_LOCK_SECONDS = 3725 };
// The rank error code sent at entry.
enum : int32_t { LOOPBACK_RANK_ERROR = 7 };
// The school error code that answers a student invitation.
enum : int32_t { LOOPBACK_SCHOOL_ERROR = 3 };
// The school's people: the teacher, the student of the entry's notice, the
// stem of the school's two pupils' and of the board's two seekers' names
// (numbered from 1), and the teacher's line on his talk page.
extern const char kLoopbackSchoolTeacher[];
extern const char kLoopbackSchoolStudent[];
extern const char kLoopbackSchoolPupil[];
extern const char kLoopbackSchoolSeeker[];
extern const char kLoopbackSchoolTalk[];
// The question and its four texts.
extern const char* const kLoopbackQuizTexts[5];
// A 24-bit picture file of 8 x 8 pixels of one colour (0xRRGGBB).
std::string LoopbackQuizPicture(uint32_t colour);
// The colours of the four pictures, in order.
extern const uint32_t kLoopbackQuizColours[4];
