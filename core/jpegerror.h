#pragma once
// libjpeg reports errors through this manager. Errors leave libjpeg's C frames by longjmp (C++
// exceptions must not pass through them) with libjpeg's own text in message; the caller turns
// them into an exception or a failure after its setjmp.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorManager {
    jpeg_error_mgr pub;   // first, so libjpeg's pointer to it is also a pointer to the whole
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

inline void JpegLeaveOnError(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->escape, 1);
}
