// The parts of a network address.
#pragma once

#include "tvutil2/framework/strings.h"
#include "tvutil2/platform/net/wininet.h"

inline constexpr DWORD AFX_INET_SERVICE_HTTPS = 4107;

/// Splits "scheme://user:password@server:port/object" (RFC 3986): the service
/// (INTERNET_SERVICE_FTP, _GOPHER, _HTTP or AFX_INET_SERVICE_HTTPS, by the scheme without regard to
/// case), the server as it is spelled (an IPv6 address with its brackets), the object with its "/"
/// and query, and the port, the service's own if none is named. User and password are passed over.
/// 0 for any other scheme and for an address without a server or with a port that is none; the
/// arguments and the last error stay as they are then.
TVUTIL_API BOOL AfxParseURL(const char16_t* url, DWORD& service, CString& server, CString& object,
                            INTERNET_PORT& port);
