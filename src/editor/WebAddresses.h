#pragma once
// TEMP STUB
namespace WebAddresses { constexpr const char* productPage = "https://vantrell-labs.invalid/products/vnx-brevasto-ce"; }
