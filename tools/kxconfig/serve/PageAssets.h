// The page of `kxconfig serve`, built into the program from page/ (see
// cmake/EmbedPage.cmake): nothing is read from disk or fetched at run time.
#ifndef KXCONFIG_SERVE_PAGEASSETS_H
#define KXCONFIG_SERVE_PAGEASSETS_H

namespace kxconfig {

// page/index.html; "{{TOKEN}}" in it stands for the run's token.
const char* PageHtml();
const char* PageCss();     // page/page.css
const char* PageScript();  // page/page.js

}  // namespace kxconfig

#endif
