// The web has no libcurl: its transfers go through the browser's fetch
// (services/web/HttpClient.cpp) and its addresses through the page's URL
// parser (services/web/UrlParts.cpp). This file stands in the place of the
// desktop's loader, so that the web build leaves it out.
