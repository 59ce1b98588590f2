#pragma once

#include "VnxCompanyInfo.h"

/** The fixed web addresses the program opens. Only these (and the share and
    support e-mail links) pass ExternalLauncher::isAllowed. */
namespace WebAddresses
{
/** The maker's web site (also the plug-in's company website). */
inline constexpr const char* companyWebsite = VNX_COMPANY_WEBSITE;

/** The maker's support address (also the plug-in's company e-mail). */
inline constexpr const char* supportEmail = VNX_SUPPORT_EMAIL;

/** The edition's product page: the toolbar's edition button, the update banner's
    action and the settings dialog's download and website buttons. */
inline constexpr const char* productPage = VNX_COMPANY_WEBSITE "/products/vnx-brevasto-ce";

/** The product's online manual. */
inline constexpr const char* userManual = VNX_COMPANY_WEBSITE "/manuals/vnx-brevasto-ce";

/** The official video tutorial. */
inline constexpr const char* videoTutorial = VNX_COMPANY_WEBSITE "/videos/vnx-brevasto-ce";

/** The maker's bug-report form. */
inline constexpr const char* bugReport = VNX_COMPANY_WEBSITE "/support/bug-report";

/** The maker's social-media pages. */
inline constexpr const char* facebookPage = "https://www.facebook.invalid/vantrelllabs";
inline constexpr const char* twitterPage = "https://twitter.invalid/vantrelllabs";

/** Every address above that opens in the browser; a new address goes here too. */
inline constexpr const char* all[] = { productPage, userManual, videoTutorial, bugReport, facebookPage, twitterPage };
} // namespace WebAddresses
