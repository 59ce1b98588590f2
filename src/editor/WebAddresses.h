#pragma once

/** The fixed web addresses the program opens. Only these (and the share e-mail
    link) pass ExternalLauncher::isAllowed. */
namespace WebAddresses
{
/** The edition's product page: the toolbar's edition button and the update banner's action. */
inline constexpr const char* productPage = "https://vantrell-labs.invalid/products/vnx-brevasto-ce";

/** Every address above; a new address goes here too. */
inline constexpr const char* all[] = { productPage };
} // namespace WebAddresses
